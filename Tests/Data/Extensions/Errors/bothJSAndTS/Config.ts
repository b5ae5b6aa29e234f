// #durador
