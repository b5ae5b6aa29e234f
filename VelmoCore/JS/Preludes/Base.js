(function (native) {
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
  var nativeResolve = native.resolve;
  var nativeCompile = native.compile;
  var parseJSON = JSON.parse;
  var isArray = Array.isArray;
  var createObject = Object.create;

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

  // The modules of this context by key. A module is cached before it runs, so that one required
  // again while it is still running (a cycle) gives its exports as they are at that moment; one
  // that fails is dropped again, so that the next require tries anew.
  var modules = createObject(null);

  function makeDefine(module, requireHere) {
    function define() {
      var count = arguments.length;
      var factory = arguments[count - 1];
      var dependencies = count > 1 && isArray(arguments[count - 2]) ? arguments[count - 2] : undefined;
      if (typeof factory !== 'function') {
        module.exports = factory;
        return;
      }
      var values;
      if (dependencies === undefined) {
        values = [requireHere, module.exports, module];
      } else {
        var named = { require: requireHere, exports: module.exports, module: module };
        values = [];
        for (var i = 0; i < dependencies.length; i++) {
          var name = dependencies[i];
          values[i] = name in named ? named[name] : requireHere(name);
        }
      }
      var made = apply(factory, undefined, values);
      if (made) module.exports = made;
    }
    define.amd = {};
    return define;
  }

  function makeRequire(from) {
    return function require(spec) {
      var found = nativeResolve(toText(spec), from);
      if (found === undefined) return undefined;
      var key = found.key;
      var cached = modules[key];
      if (cached !== undefined) return cached.exports;
      var module = { exports: {} };
      modules[key] = module;
      try {
        if (found.kind === 'json') {
          module.exports = parseJSON(found.source);
        } else {
          var requireHere = makeRequire(key);
          var body = nativeCompile(found.source, key);
          var exports = module.exports;
          apply(body, exports, [exports, requireHere, module, makeDefine(module, requireHere),
            function defineExtension(value) { module.exports = value; }]);
        }
      } catch (e) {
        delete modules[key];
        throw e;
      }
      return module.exports;
    };
  }
  install('require', makeRequire(''));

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
})
