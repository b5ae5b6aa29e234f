if (a) /re/g.test(`x${ {b: 1} }y`) // c
