#include "JS/BasePrelude.h"

namespace velmo {

namespace Preludes {

// Builtins the prelude relies on are taken once, before any extension code runs, so that a script
// replacing them later (JSON.stringify, Reflect.apply, Object.keys) cannot change how printing and
// timers behave.
const std::string_view base = R"JS((function (native) {
  'use strict';
  var global = globalThis;
  var stringify = JSON.stringify;
  var apply = Reflect.apply;
  var keys = Object.keys;
  var slice = Array.prototype.slice;
  var join = Array.prototype.join;
  var toText = String;
  var defineProperty = Object.defineProperty;
  var ErrorType = Error;
  var TypeErrorType = TypeError;
  var PromiseType = Promise;
  var toNumber = Number;
  var isFiniteNumber = Number.isFinite;
  var nativePrint = native.print;
  var nativeTimer = native.timer;
  var nativePhase = native.phase;

  function install(name, value) {
    defineProperty(global, name, { value: value, writable: true, configurable: true, enumerable: false });
  }

  function text(value) {
    if (typeof value === 'string') return value;
    if (value instanceof ErrorType) return toText(value);
    if (value !== null && typeof value === 'object') {
      try {
        return toText(stringify(value));
      } catch (e) {
        return toText(value);
      }
    }
    return toText(value);
  }

  function print() {
    var parts = [];
    for (var i = 0; i < arguments.length; i++) parts[i] = text(arguments[i]);
    nativePrint(apply(join, parts, [' ']));
  }
  install('print', print);
  install('console', { log: print, info: print, warn: print, error: print, debug: print });

  var timers = Object.create(null);
  var nextId = 1;
  var populateMessage = '액션 목록을 만드는 중에는 타이머를 쓸 수 없습니다';

  function schedule(fn, ms, args, repeating) {
    if (nativePhase() === 'populate') throw new ErrorType(populateMessage);
    if (typeof fn !== 'function') throw new TypeErrorType('타이머 콜백은 함수여야 합니다');
    var id = nextId++;
    var delay = toNumber(ms);
    if (!isFiniteNumber(delay)) delay = 0;
    var floor = repeating ? 4 : 0;
    if (delay < floor) delay = floor;
    timers[id] = { fn: fn, args: args, repeating: repeating, delay: delay };
    nativeTimer(id, delay);
    return id;
  }

  install('setTimeout', function setTimeout(fn, ms) {
    return schedule(fn, ms, apply(slice, arguments, [2]), false);
  });
  install('setInterval', function setInterval(fn, ms) {
    return schedule(fn, ms, apply(slice, arguments, [2]), true);
  });
  function clear(id) {
    delete timers[id];
  }
  install('clearTimeout', function clearTimeout(id) { clear(id); });
  install('clearInterval', function clearInterval(id) { clear(id); });
  install('sleep', function sleep(ms) {
    return new PromiseType(function (resolve) { global.setTimeout(resolve, ms); });
  });
  install('window', global);
  install('__zubDefault', function __zubDefault(m) {
    return m && m.__esModule ? m.default : m;
  });

  function fire(id) {
    var record = timers[id];
    if (record === undefined) return;
    if (record.repeating) nativeTimer(id, record.delay);
    else delete timers[id];
    apply(record.fn, undefined, record.args);
  }
  fire.clear = function () { timers = Object.create(null); };
  fire.size = function () { return keys(timers).length; };
  return fire;
}))JS";

} // namespace Preludes

} // namespace velmo
