(function (native) {
  'use strict';
  var global = globalThis;
  var parse = JSON.parse;
  var stringify = JSON.stringify;
  var assign = Object.assign;
  var defineProperty = Object.defineProperty;
  var entries = Object.entries;
  var freeze = Object.freeze;
  var arrayFrom = Array.from;
  var isArray = Array.isArray;
  var PromiseType = Promise;
  var ErrorType = Error;
  var sleep = global.sleep;
  var nativePhase = native.phase;
  var nativeEffect = native.effect;
  var nativeFileExists = native.fileExists;
  var registry = global.__zub;

  var current = null;
  var gens = [];
  var bases = [];

  var plainTextType = 'public.utf8-plain-text';
  var htmlType = 'public.html';
  var staleMessage = '액션 목록이 바뀌어 더 이상 쓸 수 없는 항목입니다';

  function isAbsent(value) {
    return value === undefined || value === null;
  }

  // A copy of one detected list with, per item, where it first occurs in the text (UTF-16 units).
  function withRanges(list, text) {
    var copy = arrayFrom(isAbsent(list) ? [] : list);
    var ranges = [];
    for (var i = 0; i < copy.length; i++) {
      var item = String(copy[i]);
      var at = text.indexOf(item);
      ranges[i] = { location: at < 0 ? 0 : at, length: item.length };
    }
    copy.ranges = ranges;
    return copy;
  }

  function build(invocation) {
    var text = String(invocation.text);
    var html = invocation.html;
    var content = {};
    content[plainTextType] = text;
    if (html !== '') content[htmlType] = html;
    var flags = invocation.modifierFlags;
    var options = assign({}, invocation.options);
    defineProperty(options, 'authsecret', {
      get: function () { throw new ErrorType('Not signed in'); },
      enumerable: false
    });
    return {
      input: {
        text: text,
        matchedText: invocation.matchedText,
        regexResult: isAbsent(invocation.regexResult) ? undefined : invocation.regexResult,
        html: html,
        xhtml: '',
        markdown: invocation.markdown,
        rtf: '',
        data: {
          urls: withRanges(invocation.urls, text),
          nonHttpUrls: withRanges(invocation.nonHttpUrls, text),
          emails: withRanges(invocation.emails, text),
          paths: withRanges(invocation.paths, text)
        },
        content: content,
        isUrl: invocation.isUrl
      },
      context: {
        hasFormatting: invocation.hasFormatting,
        canPaste: invocation.canPaste,
        canCopy: invocation.canCopy,
        canCut: invocation.canCut,
        browserUrl: invocation.browserUrl,
        browserTitle: invocation.browserTitle,
        appName: invocation.appName,
        appIdentifier: invocation.appIdentifier
      },
      modifiers: {
        shift: (flags & 0x20000) !== 0,
        control: (flags & 0x40000) !== 0,
        option: (flags & 0x80000) !== 0,
        command: (flags & 0x100000) !== 0
      },
      options: options
    };
  }

  var empty = build({
    text: '', matchedText: '', html: '', markdown: '', urls: [], emails: [], paths: [], nonHttpUrls: [],
    isUrl: false, appName: '', appIdentifier: '', browserUrl: '', browserTitle: '', canPaste: false,
    canCopy: false, canCut: false, hasFormatting: false, modifierFlags: 0, options: {}
  });

  function now() {
    return current !== null ? current : empty;
  }

  // Fields whose value is undefined are left out of the request text by the JSON writer.
  function request(op, fields) {
    if (nativePhase() !== 'action') throw new ErrorType('액션 목록을 만드는 중에는 durador.' + op + '을(를) 쓸 수 없습니다');
    var text = stringify(assign({ op: op }, fields));
    return new PromiseType(function (resolve, reject) {
      nativeEffect(text, function () { resolve(undefined); }, function (message) {
        reject(new ErrorType(String(message)));
      });
    });
  }

  function contentText(content) {
    if (!isAbsent(content[plainTextType])) return String(content[plainTextType]);
    if (!isAbsent(content[htmlType])) return String(content[htmlType]);
    return '';
  }

  function urlText(url) {
    var URLType = global.URL;
    if (typeof URLType === 'function' && url instanceof URLType) return String(url.href).split('+').join('%20');
    return String(url);
  }

  function settingsError(message, signIn, fallback) {
    var error = new ErrorType(isAbsent(message) ? fallback : message);
    error.duradorSettings = true;
    error.duradorSignIn = signIn;
    return error;
  }

  var durador = {};
  function part(name) {
    defineProperty(durador, name, { get: function () { return now()[name]; }, enumerable: true });
  }
  part('input');
  part('context');
  part('modifiers');
  part('options');

  durador.pasteText = function pasteText(text, options = {}) {
    return request('paste', { text: String(text), restore: !!options.restore });
  };
  durador.pasteContent = function pasteContent(content, options = {}) {
    return request('paste', { text: contentText(content), restore: !!options.restore });
  };
  durador.copyText = function copyText(text, options = {}) {
    return request('copy', { text: String(text), notify: options.notify !== false });
  };
  durador.copyContent = function copyContent(content, options = {}) {
    return request('copy', { text: contentText(content), notify: options.notify !== false });
  };
  durador.showText = function showText(text, options = {}) {
    request('show', { text: String(text), preview: !!options.preview });
  };
  durador.showSuccess = function showSuccess() { request('success', {}); };
  durador.showFailure = function showFailure() { request('failure', {}); };
  durador.showSettings = function showSettings() { request('settings', {}); };
  durador.appear = function appear() { request('appear', {}); };
  durador.settingsRequiredError = function settingsRequiredError(message) {
    return settingsError(message, false, 'Settings error');
  };
  durador.signInRequiredError = function signInRequiredError(message) {
    return settingsError(message, true, 'Not signed in');
  };
  durador.openUrl = function openUrl(url, options = {}) {
    return request('open', { url: urlText(url), app: options.app, activate: options.activate !== false });
  };
  durador.openTemplateUrl = function openTemplateUrl(template, query, options = {}) {
    var q = String(query).trim();
    if (options.clean) q = q.replace(/\s+/g, ' ');
    var verbatim = options.verbatim;
    if (verbatim || (isAbsent(verbatim) && now().modifiers.option)) q = '"' + q + '"';
    var encoded = encodeURIComponent(q);
    if (options.plus) encoded = encoded.split('%20').join('+');
    var url = String(template).split('***').join(encoded).replace(/\{durador text\}/gi, function () {
      return encoded;
    });
    if (!isAbsent(options.options)) {
      var pairs = entries(options.options);
      for (var i = 0; i < pairs.length; i++) {
        url = url.split('{durador option ' + pairs[i][0] + '}').join(encodeURIComponent(String(pairs[i][1])));
      }
    }
    var opened = request('open', { url: url, app: options.app, activate: options.activate !== false });
    if (options.copy) request('copy', { text: q, notify: false });
    return opened;
  };
  durador.pressKey = function pressKey(key, modifiers, options = {}) {
    var bits = Number(modifiers);
    return request('keys', { keys: [key], modifiers: bits === bits ? bits : 0, target: options.target });
  };
  durador.pressKeys = function pressKeys(sequence, options = {}) {
    return request('keys', { keys: arrayFrom(sequence), target: options.target });
  };
  durador.performCommand = function performCommand(command, options = {}) {
    var transform = isAbsent(options.transform) ? 'none' : options.transform;
    var asked = request('command', { command: String(command), transform: transform });
    // The front application needs a moment to write its pasteboard after a cut or copy.
    if (command !== 'cut' && command !== 'copy') return asked;
    return asked.then(function () { return sleep(150); }).then(function () { return undefined; });
  };
  durador.performService = function performService(name, input) {
    var text = '';
    if (typeof input === 'string') text = input;
    else if (!isAbsent(input) && !isAbsent(input[plainTextType])) text = String(input[plainTextType]);
    return request('service', { name: String(name), text: text });
  };
  durador.revealFile = function revealFile(path) {
    if (!path || !nativeFileExists(String(path))) throw new ErrorType('파일이 없습니다: ' + path);
    request('reveal', { path: String(path) });
  };
  durador.share = function share() {
    throw new ErrorType('Velmo은 durador.share()을 아직 지원하지 않습니다');
  };

  class RichString {
    constructor() {
      throw new ErrorType('Velmo은 RichString을 아직 지원하지 않습니다');
    }
  }

  function callAction(index, gen, level) {
    if (isAbsent(gen)) {
      if (index >= registry.staticCount()) throw new ErrorType('동적 액션은 세대 없이 실행할 수 없습니다');
    } else if (gens[level] !== gen) {
      throw new ErrorType(staleMessage);
    }
    var action = registry.fn(index);
    var value = now();
    return action(value.input, value.options, value.context);
  }

  // Fills the list of `level`: the functions earlier lists of this level and of deeper ones made
  // are dropped from the registry, those of the module and of shallower lists stay.
  function populate(index, json, gen, level, parentLevel, parentGen) {
    if (!isAbsent(parentGen) && gens[parentLevel] !== parentGen) throw new ErrorType(staleMessage);
    var saved = current;
    try {
      current = build(parse(json));
      var list = registry.fn(index);
      var base = level === 0 ? undefined : bases[level];
      registry.truncateTo(isAbsent(base) ? registry.staticCount() : base);
      gens[level] = gen;
      gens.length = level + 1;
      bases.length = level + 1;
      var value = current;
      var result = list(value.input, value.options, value.context);
      if (isAbsent(result)) result = [];
      else if (!isArray(result)) result = [result];
      var items = [];
      for (var i = 0; i < result.length; i++) {
        items[i] = typeof result[i] === 'function' ? { code: result[i] } : result[i];
      }
      var text = registry.describe(items);
      bases[level + 1] = registry.registrySize();
      return text;
    } finally {
      current = saved;
    }
  }

  function release() {
    registry.truncateTo(registry.staticCount());
    gens = [];
    bases = [];
  }

  var zub = assign({}, registry);
  zub.begin = function begin(json) { current = build(parse(json)); };
  zub.end = function end() { current = null; };
  zub.call = callAction;
  zub.populate = populate;
  zub.release = release;

  defineProperty(global, 'durador', { value: durador });
  defineProperty(global, 'RichString', { value: RichString });
  defineProperty(global, '__zub', { value: freeze(zub) });
})
