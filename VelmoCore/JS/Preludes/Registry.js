(function (native) {
  'use strict';
  var global = globalThis;
  var stringify = JSON.stringify;
  var apply = Reflect.apply;
  var keys = Object.keys;
  var freeze = Object.freeze;
  var create = Object.create;
  var defineProperty = Object.defineProperty;
  var isArray = Array.isArray;
  var charCodeAt = String.prototype.charCodeAt;
  var sliceText = String.prototype.slice;
  var toText = String;
  var toNumber = Number;
  var floor = Math.floor;
  var RegExpType = RegExp;
  var ErrorType = Error;
  var requireModule = global.require;
  var functionPrefix = '\u0000zubfn:';
  var regexPrefix = '\u0000zubre:';
  var MAX_DEPTH = 64;

  var functions = [];
  var staticCount = 0;

  // A string exported by a module never passes for a reference: its leading NULs are dropped.
  function withoutLeadingNul(text) {
    var start = 0;
    while (start < text.length && apply(charCodeAt, text, [start]) === 0) start++;
    return start === 0 ? text : apply(sliceText, text, [start]);
  }

  function isURL(value) {
    var URLType = global.URL;
    return typeof URLType === 'function' && URLType.prototype !== null &&
      typeof URLType.prototype === 'object' && value instanceof URLType;
  }

  function describeValue(value, ancestors, depth) {
    var type = typeof value;
    if (type === 'function') {
      var index = functions.length;
      functions[index] = value;
      return functionPrefix + index;
    }
    if (value instanceof RegExpType) return regexPrefix + stringify([toText(value.source), toText(value.flags)]);
    if (type === 'undefined' || type === 'symbol') return null;
    if (type === 'bigint') return toText(value);
    if (type === 'string') return withoutLeadingNul(value);
    if (value === null || type === 'number' || type === 'boolean') return value;
    if (isURL(value)) return toText(value.href);
    // Only cycles are cut: an object shared by two paths is described on each.
    for (var a = 0; a < ancestors.length; a++) {
      if (ancestors[a] === value) return null;
    }
    if (depth >= MAX_DEPTH) throw new ErrorType('확장 객체가 너무 깊습니다');
    ancestors[ancestors.length] = value;
    var described;
    if (isArray(value)) {
      described = [];
      for (var i = 0; i < value.length; i++) described[i] = describeValue(value[i], ancestors, depth + 1);
    } else {
      described = create(null);
      var names = keys(value);
      for (var k = 0; k < names.length; k++) described[names[k]] = describeValue(value[names[k]], ancestors, depth + 1);
    }
    ancestors.length = ancestors.length - 1;
    return described;
  }

  function describe(value) {
    return stringify(describeValue(value, [], 0));
  }

  function load(path) {
    var exported = requireModule('./' + toText(path));
    var chosen = exported;
    if (exported && exported.__esModule) {
      var names = keys(exported);
      var hasDefault = false;
      var named = 0;
      for (var i = 0; i < names.length; i++) {
        if (names[i] === 'default') hasDefault = true;
        else if (names[i] !== '__esModule') named++;
      }
      if (hasDefault) {
        if (named > 0) throw new ErrorType('export default와 이름 있는 export를 함께 쓸 수 없습니다');
        chosen = exported.default;
      }
    }
    functions = [];
    var text = chosen !== null && typeof chosen === 'object' ? describe(chosen) : '{}';
    staticCount = functions.length;
    return text;
  }

  function truncateTo(count) {
    var limit = toNumber(count);
    if (!(limit < functions.length)) return;
    functions.length = limit > 0 ? floor(limit) : 0;
  }

  function fn(index) {
    if (typeof index === 'number' && index >= 0 && index < functions.length && floor(index) === index) {
      return functions[index];
    }
    throw new ErrorType('확장 함수를 찾지 못했습니다: ' + index);
  }

  defineProperty(global, '__zub', {
    value: freeze({
      load: load,
      describe: describe,
      staticCount: function staticCountOf() { return staticCount; },
      registrySize: function registrySize() { return functions.length; },
      truncateTo: truncateTo,
      fn: fn,
    }),
    writable: false,
    enumerable: false,
    configurable: true,
  });
})
