// #durador
// name: TS Module
// module: true
export default { actions: [] };
