// #durador
// name: Ignored
