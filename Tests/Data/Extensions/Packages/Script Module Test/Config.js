// #durador
// name: Module Test
module.exports = { actions: [] };
