// #durador
// name: From Script
// icon: sparkles
function run(text) { return text; }
