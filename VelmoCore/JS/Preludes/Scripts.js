(function (native) {
  'use strict';
  var global = globalThis;
  var durador = global.durador;
  var stringify = JSON.stringify;
  var parse = JSON.parse;
  var apply = Reflect.apply;
  var keys = Object.keys;
  var create = Object.create;
  var defineProperty = Object.defineProperty;
  var hasOwn = Object.prototype.hasOwnProperty;
  var arrayFrom = Array.from;
  var isArray = Array.isArray;
  var slice = Array.prototype.slice;
  var join = Array.prototype.join;
  var indexOf = Array.prototype.indexOf;
  var replace = String.prototype.replace;
  var stringIndexOf = String.prototype.indexOf;
  var toText = String;
  var isFiniteNumber = Number.isFinite;
  var ErrorType = Error;
  var TypeErrorType = TypeError;
  var PromiseType = Promise;
  var nativeScript = native.script;
  var nativePhase = native.phase;

  var shellOptions = ['interpreter', 'shellMode', 'env', 'stdin', 'arguments', 'prefix'];
  var tagSettings = ['interpreter', 'shellMode', 'env', 'prefix', 'quote'];
  var copiedFields = ['status', 'stdout', 'stderr', 'terminationReason', 'errorNumber'];

  function owns(object, key) {
    return apply(hasOwn, object, [key]);
  }

  function checkKeys(options, allowed) {
    if (options === undefined || options === null) return;
    var names = keys(options);
    for (var i = 0; i < names.length; i++) {
      if (apply(indexOf, allowed, [names[i]]) < 0) throw new ErrorType('알 수 없는 옵션: ' + names[i]);
    }
  }

  function optionsOf(options) {
    return options === undefined || options === null ? {} : options;
  }

  // Left out when undefined; null becomes "null".
  function word(value) {
    return value === undefined ? undefined : toText(value);
  }

  // Left out when undefined or null.
  function textOrNothing(value) {
    return value === undefined || value === null ? undefined : toText(value);
  }

  function environment(value) {
    if (value === undefined || value === null) return undefined;
    var copy = {};
    var names = keys(value);
    for (var i = 0; i < names.length; i++) copy[names[i]] = toText(value[names[i]]);
    return copy;
  }

  function textList(value, name) {
    if (value === undefined || value === null) return undefined;
    var items = arrayFrom(value);
    var texts = [];
    for (var i = 0; i < items.length; i++) {
      var item = items[i];
      var kind = typeof item;
      if (kind !== 'string' && kind !== 'number' && kind !== 'boolean')
        throw new TypeErrorType(name + '에는 문자열·숫자·불리언만 넣을 수 있습니다');
      texts[i] = toText(item);
    }
    return texts;
  }

  var shellResultPrototype = {
    toString: function toString() {
      var text = toText(this.stdout);
      var end = text.length;
      while (end > 0 && text.charCodeAt(end - 1) === 10) end--;
      return text.slice(0, end);
    }
  };

  function shellResult(reply) {
    var result = create(shellResultPrototype);
    result.stdout = reply.stdout;
    result.stderr = reply.stderr;
    result.status = reply.status;
    return result;
  }

  function resultText(reply) {
    return reply.result;
  }

  // Sends one request to the native; the reply settles the promise on the host queue.
  function run(name, request, map) {
    if (nativePhase() !== 'action')
      return new PromiseType(function (resolve, reject) {
        reject(new ErrorType('액션 실행 중에만 durador.' + name + '()을 쓸 수 있습니다'));
      });
    var text = stringify(request);
    return new PromiseType(function (resolve, reject) {
      nativeScript(text, function (replyText) {
        var reply = parse(replyText);
        if (!owns(reply, 'error')) {
          resolve(map(reply));
          return;
        }
        var error = new ErrorType(reply.error);
        for (var i = 0; i < copiedFields.length; i++) {
          if (owns(reply, copiedFields[i])) error[copiedFields[i]] = reply[copiedFields[i]];
        }
        reject(error);
      });
    });
  }

  // The shell request: the interpreter, mode and environment of the options, and the script as
  // its source text or as a file of the package.
  function shellRequest(given, scriptKey, script) {
    var request = {
      op: 'shell',
      interpreter: word(given.interpreter),
      shellMode: word(given.shellMode),
      env: environment(given.env)
    };
    request[scriptKey] = toText(script);
    return request;
  }

  function runShellScript(source, options) {
    checkKeys(options, shellOptions);
    var given = optionsOf(options);
    var request = shellRequest(given, 'source', source);
    request.prefix = textOrNothing(given.prefix);
    return run('runShellScript', request, shellResult);
  }

  durador.runShellScript = runShellScript;

  durador.runShellScriptFile = function runShellScriptFile(path, options) {
    checkKeys(options, shellOptions);
    var given = optionsOf(options);
    var request = shellRequest(given, 'path', path);
    request.arguments = textList(given.arguments, 'arguments');
    request.stdin = textOrNothing(given.stdin);
    return run('runShellScriptFile', request, shellResult);
  };

  // The AppleScript request: the handler and parameters of the options, and the script as its
  // source text or as a file of the package.
  function osaRequest(options, scriptKey, script) {
    var given = optionsOf(options);
    var request = {
      op: 'osa',
      handler: word(given.handler),
      parameters: textList(given.parameters, 'parameters')
    };
    request[scriptKey] = toText(script);
    return request;
  }

  durador.runAppleScript = function runAppleScript(source, options) {
    return run('runAppleScript', osaRequest(options, 'source', source), resultText);
  };

  durador.runAppleScriptFile = function runAppleScriptFile(path, options) {
    return run('runAppleScriptFile', osaRequest(options, 'path', path), resultText);
  };

  durador.runShortcut = function runShortcut(name, options) {
    var given = optionsOf(options);
    var request = { op: 'shortcut', name: toText(name), input: textOrNothing(given.input) };
    return run('runShortcut', request, resultText);
  };

  // One shell word, whatever the text holds.
  function posixQuote(text) {
    return "'" + apply(replace, text, [/'/g, "'\\''"]) + "'";
  }

  function spliced(value, quote) {
    if (isArray(value)) {
      var words = [];
      for (var i = 0; i < value.length; i++) words[i] = spliced(value[i], quote);
      return apply(join, words, [' ']);
    }
    var text;
    if (typeof value === 'string') text = value;
    else if (typeof value === 'number' && isFiniteNumber(value)) text = toText(value);
    else if (value !== null && typeof value === 'object' && typeof value.stdout === 'string') text = value.toString();
    else throw new ErrorType('$ 태그에 넣을 수 없는 값입니다');
    if (apply(stringIndexOf, text, ['\u0000']) >= 0) throw new ErrorType('$ 태그에 넣을 값에 NUL 문자가 있습니다');
    return quote(text);
  }

  function makeTag(settings) {
    return function tag(first) {
      if (!(isArray(first) && first.raw !== undefined)) {
        checkKeys(first, tagSettings);
        var next = {};
        var names = keys(settings);
        for (var i = 0; i < names.length; i++) next[names[i]] = settings[names[i]];
        if (first !== undefined && first !== null) {
          names = keys(first);
          for (var j = 0; j < names.length; j++) next[names[j]] = first[names[j]];
        }
        return makeTag(next);
      }
      var hasQuote = settings.quote !== undefined && settings.quote !== null;
      var quote = hasQuote ? settings.quote : posixQuote;
      var raw = first.raw;
      var values = apply(slice, arguments, [1]);
      var script = raw[0];
      for (var k = 0; k < values.length; k++) script += spliced(values[k], quote) + raw[k + 1];
      var prefix;
      if (owns(settings, 'prefix')) prefix = settings.prefix;
      else if (!hasQuote) prefix = 'set -euo pipefail';
      var interpreter = settings.interpreter;
      var options = {
        interpreter: interpreter === undefined || interpreter === null ? '/bin/zsh' : interpreter,
        shellMode: settings.shellMode,
        env: settings.env
      };
      if (prefix !== undefined && prefix !== null) options.prefix = prefix;
      return runShellScript(script, options);
    };
  }

  defineProperty(global, '$', { value: makeTag({}), writable: true, configurable: true, enumerable: false });
})
