// #durador
// module: yes
