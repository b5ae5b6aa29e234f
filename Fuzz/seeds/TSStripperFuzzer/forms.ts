import type { A } from './a';
import { type B, c } from './b';
export interface I<T> extends J<T> { a: { b: 1 } }
type U =
  | A
  | B;
declare const d: D;
function f(a: A): R;
export default function f(a?: A, ...r: R[]): R { return a as R; }
class C<T> extends Base<T> implements I<T> {
  private readonly x?: number = 1;
  static m(a: A): void;
  static m(a) { return a!.b; }
  [k: string]: V;
}
const g = <T,>(x: T): T => x, h: H = f<T>(1);
try {} catch (e: unknown) {}
