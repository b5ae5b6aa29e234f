const ok = !!value;
const o = c ? { a: 1 } : { a: x, b: y };
const f = (): Promise<
  T
> => x;
void (type satisfies never);
while (soFar++ < count) {}
const t = durationInMs! / factor;
if (a) {} !b
type S<T> = T extends `${infer A}.${infer B}` ? A : B;
x = a ? (b) : c => d;
