'use strict';
import a, { b as c } from './m';
import * as ns from 'n' with { type: 'json' };
export const { d, e: [f] = g, ...h } = ns, i = `${ {j} }`
export default class extends a {}
export { c as k };
export * from 'o';
