(function (native) {
  'use strict';
  var global = globalThis;
  var defineProperty = Object.defineProperty;
  var keys = Object.keys;
  var freeze = Object.freeze;
  var apply = Reflect.apply;
  var toText = String;
  var fromCharCode = String.fromCharCode;
  var isArray = Array.isArray;
  var isView = ArrayBuffer.isView;
  var arrayIterator = Array.prototype[Symbol.iterator];
  var iteratorSymbol = Symbol.iterator;
  var ErrorType = Error;
  var TypeErrorType = TypeError;
  var RangeErrorType = RangeError;
  var Bytes = Uint8Array;
  var ArrayBufferType = ArrayBuffer;
  var DataViewType = DataView;
  var MapType = Map;
  var SetType = Set;
  var WeakMapType = WeakMap;
  var DateType = Date;
  var RegExpType = RegExp;
  var encodeComponent = encodeURIComponent;
  var decodeComponent = decodeURIComponent;
  var parseJSON = JSON.parse;
  var parseInteger = parseInt;
  var viewTypes = [Int8Array, Uint8Array, Uint8ClampedArray, Int16Array, Uint16Array, Int32Array,
                   Uint32Array, Float32Array, Float64Array, BigInt64Array, BigUint64Array];
  var nativePhase = native.phase;
  var nativeParseURL = native.parseURL;
  var nativeBase64Encode = native.base64Encode;
  var nativeBase64Decode = native.base64Decode;
  var nativeUTF8 = native.utf8;
  var nativeDefinition = native.definition;
  var nativeHtmlToMarkdown = native.htmlToMarkdown;
  var nativeCleanHtml = native.cleanHtml;
  var nativeRandomBytes = native.randomBytes;
  var nativeRandomUniform = native.randomUniform;
  var nativeUuid = native.uuid;
  var nativeDigest = native.digest;
  var nativeLocaleInfo = native.localeInfo;
  var nativeLocalize = native.localize;
  var nativeTimeZoneInfo = native.timeZoneInfo;
  var nativePasteboardText = native.pasteboardText;
  var nativeSetPasteboardText = native.setPasteboardText;

  var maxBytes = 8388608;
  var sliceLength = 8192;
  var tooLarge = '데이터가 너무 큽니다(최대 8 MiB)';
  var notBase64 = 'base64 문자열이 아닙니다';
  var notText = 'base64 내용이 텍스트가 아닙니다';

  function install(name, value) {
    defineProperty(global, name, { value: value, writable: true, configurable: true, enumerable: false });
  }

  function defineMember(object, name, value) {
    defineProperty(object, name, { value: value, writable: true, configurable: true, enumerable: true });
  }

  // --- Bytes and text ---------------------------------------------------------------------

  function cap(bytes) {
    if (bytes.length > maxBytes) throw new RangeErrorType(tooLarge);
    return bytes;
  }

  // UTF-8 of the text's code points, a surrogate without its partner as U+FFFD. The size is
  // counted first, so the bytes are written once into an array of their final length.
  function encodeUTF8(text) {
    var length = text.length;
    var size = 0;
    var i, unit, next;
    for (i = 0; i < length; i++) {
      unit = text.charCodeAt(i);
      if (unit < 0x80) size += 1;
      else if (unit < 0x800) size += 2;
      else if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length &&
               (next = text.charCodeAt(i + 1)) >= 0xDC00 && next <= 0xDFFF) { size += 4; i++; }
      else size += 3;
    }
    var out = new Bytes(size);
    var at = 0;
    for (i = 0; i < length; i++) {
      unit = text.charCodeAt(i);
      if (unit < 0x80) {
        out[at++] = unit;
      } else if (unit < 0x800) {
        out[at++] = 0xC0 | (unit >> 6);
        out[at++] = 0x80 | (unit & 0x3F);
      } else {
        if (unit >= 0xD800 && unit <= 0xDFFF) {
          next = i + 1 < length ? text.charCodeAt(i + 1) : 0;
          if (unit <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) {
            var point = 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00);
            out[at++] = 0xF0 | (point >> 18);
            out[at++] = 0x80 | ((point >> 12) & 0x3F);
            out[at++] = 0x80 | ((point >> 6) & 0x3F);
            out[at++] = 0x80 | (point & 0x3F);
            i++;
            continue;
          }
          unit = 0xFFFD;
        }
        out[at++] = 0xE0 | (unit >> 12);
        out[at++] = 0x80 | ((unit >> 6) & 0x3F);
        out[at++] = 0x80 | (unit & 0x3F);
      }
    }
    return out;
  }

  // The text of UTF-8 bytes; each ill-formed part is one U+FFFD, or, when fatal, an error. Longer
  // byte lists than a native takes go in pieces that each end where a character may begin: before
  // a byte that does not continue a sequence, or after three continuation bytes in a row (no
  // sequence has more), so that no sequence is cut in two.
  function decodeUTF8(bytes, fatal) {
    var parts = [];
    var start = 0;
    var total = bytes.length;
    do {
      var end = total;
      if (end - start > maxBytes) {
        end = start + maxBytes;
        var cut = end;
        while (cut > end - 3 && (bytes[cut] & 0xC0) === 0x80) cut--;
        if ((bytes[cut] & 0xC0) !== 0x80) end = cut;
      }
      var text = nativeUTF8(bytes.subarray(start, end), !fatal);
      if (text === undefined) throw new TypeErrorType('유효한 UTF-8이 아닙니다');
      parts.push(text);
      start = end;
    } while (start < total);
    return parts.length === 1 ? parts[0] : parts.join('');
  }

  // One character per byte.
  function latin1String(bytes) {
    var parts = [];
    for (var i = 0; i < bytes.length; i += sliceLength)
      parts.push(apply(fromCharCode, null, bytes.subarray(i, i + sliceLength)));
    return parts.join('');
  }

  function toBytes(value) {
    if (typeof value === 'string') return encodeUTF8(value);
    if (value instanceof Bytes) return value;
    if (isView(value)) return new Bytes(value.buffer, value.byteOffset, value.byteLength);
    if (value instanceof ArrayBufferType) return new Bytes(value);
    if (isArray(value)) return new Bytes(value);
    throw new TypeErrorType('문자열이나 바이트 배열이 필요합니다');
  }

  function encodeBase64(bytes, urlSafe, trimmed) {
    return nativeBase64Encode(cap(bytes), urlSafe, trimmed);
  }

  function decodeBase64(text) {
    text = toText(text);
    if (text.length > 2 * maxBytes) throw new RangeErrorType(tooLarge);
    var bytes = nativeBase64Decode(text);
    if (bytes === undefined) throw new ErrorType(notBase64);
    return bytes;
  }

  class TextEncoder {
    get encoding() { return 'utf-8'; }
    encode(text) { return encodeUTF8(text === undefined ? '' : toText(text)); }
  }
  install('TextEncoder', TextEncoder);

  var decoderLabels = ['utf-8', 'utf8', 'unicode-1-1-utf-8'];
  class TextDecoder {
    constructor(label, options) {
      if (label === undefined) label = 'utf-8';
      if (decoderLabels.indexOf(toText(label).trim().toLowerCase()) < 0)
        throw new RangeErrorType('지원하지 않는 인코딩: ' + label);
      if (options === undefined) options = {};
      this.fatal = !!options.fatal;
      this.ignoreBOM = !!options.ignoreBOM;
    }
    get encoding() { return 'utf-8'; }
    decode(bytes) {
      if (bytes === undefined) return '';
      var data = toBytes(bytes);
      if (!this.ignoreBOM && data.length >= 3 && data[0] === 0xEF && data[1] === 0xBB && data[2] === 0xBF)
        data = data.subarray(3);
      return decodeUTF8(data, this.fatal);
    }
  }
  install('TextDecoder', TextDecoder);

  install('btoa', function btoa(text) {
    text = toText(text);
    var length = text.length;
    var bytes = new Bytes(length);
    for (var i = 0; i < length; i++) {
      var unit = text.charCodeAt(i);
      if (unit > 255) throw new ErrorType('btoa: Latin-1 범위 밖의 문자가 있습니다');
      bytes[i] = unit;
    }
    return encodeBase64(bytes, false, false);
  });

  install('atob', function atob(text) {
    return latin1String(decodeBase64(text));
  });

  // --- Buffer -----------------------------------------------------------------------------

  var hexPairs = [];
  for (var h = 0; h < 256; h++) hexPairs.push((h < 16 ? '0' : '') + h.toString(16));

  function encodingName(encoding) {
    return encoding === undefined ? 'utf8' : toText(encoding).toLowerCase();
  }

  class Buffer extends Bytes {
    static from(value, encoding) {
      if (typeof value !== 'string') return copyBytes(toBytes(value));
      var name = encodingName(encoding);
      if (name === 'base64' || name === 'base64url') return copyBytes(decodeBase64(value));
      if (name === 'hex') return fromHex(value);
      if (name === 'latin1' || name === 'binary' || name === 'ascii') return fromLatin1(value);
      return copyBytes(encodeUTF8(value));
    }
    static alloc(size, fill) {
      var buffer = new Buffer(size);
      if (fill !== undefined) buffer.fill(fill);
      return buffer;
    }
    static isBuffer(value) {
      return value instanceof Buffer;
    }
    static byteLength(value, encoding) {
      return Buffer.from(value, encoding).length;
    }
    static concat(list) {
      var parts = [];
      var total = 0;
      for (var i = 0; i < list.length; i++) {
        var part = toBytes(list[i]);
        parts.push(part);
        total += part.length;
      }
      var out = new Buffer(total);
      for (var j = 0, at = 0; j < parts.length; at += parts[j].length, j++) out.set(parts[j], at);
      return out;
    }
    toString(encoding) {
      var name = encodingName(encoding);
      if (name === 'base64') return encodeBase64(this, false, false);
      if (name === 'base64url') return encodeBase64(this, true, true);
      if (name === 'hex') return toHex(this);
      if (name === 'latin1' || name === 'binary' || name === 'ascii') return latin1String(this);
      return decodeUTF8(this, false);
    }
  }
  install('Buffer', Buffer);

  function copyBytes(bytes) {
    var out = new Buffer(bytes.length);
    out.set(bytes);
    return out;
  }

  function fromHex(text) {
    var count = text.length >> 1;
    var out = new Buffer(count);
    for (var i = 0; i < count; i++) {
      var value = parseInteger(text.slice(2 * i, 2 * i + 2), 16);
      out[i] = value === value ? value : 0;
    }
    return out;
  }

  // One byte per code point: its first UTF-16 unit modulo 256.
  function fromLatin1(text) {
    var length = text.length;
    var out = new Buffer(length);
    var at = 0;
    for (var i = 0; i < length; i++) {
      var unit = text.charCodeAt(i);
      out[at++] = unit & 0xFF;
      if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length) {
        var next = text.charCodeAt(i + 1);
        if (next >= 0xDC00 && next <= 0xDFFF) i++;
      }
    }
    return at === length ? out : copyBytes(out.subarray(0, at));
  }

  function toHex(bytes) {
    var parts = [];
    var slice = [];
    for (var i = 0; i < bytes.length; i++) {
      slice.push(hexPairs[bytes[i]]);
      if (slice.length === sliceLength) {
        parts.push(slice.join(''));
        slice = [];
      }
    }
    parts.push(slice.join(''));
    return parts.join('');
  }

  // --- URLSearchParams --------------------------------------------------------------------

  function formEncode(text) {
    return encodeComponent(text).replace(/%20/g, '+').replace(/[!'()~]/g, function (c) {
      return '%' + c.charCodeAt(0).toString(16).toUpperCase();
    });
  }

  // A text with a malformed escape is kept exactly as it came.
  function formDecode(text) {
    try {
      return decodeComponent(text.replace(/\+/g, ' '));
    } catch (e) {
      return text;
    }
  }

  function parsePairs(text) {
    var entries = [];
    if (text.charAt(0) === '?') text = text.slice(1);
    var parts = text.split('&');
    for (var i = 0; i < parts.length; i++) {
      var part = parts[i];
      if (part === '') continue;
      var equals = part.indexOf('=');
      if (equals < 0) entries.push([formDecode(part), '']);
      else entries.push([formDecode(part.slice(0, equals)), formDecode(part.slice(equals + 1))]);
    }
    return entries;
  }

  // Each parameter list's entries and the URL it reports its changes to.
  var paramStates = new WeakMapType();

  function paramState(params) {
    return paramStates.get(params);
  }

  function changed(params) {
    var state = paramState(params);
    if (state.owner) state.owner._searchChanged(params.toString());
  }

  function snapshot(list) {
    return apply(arrayIterator, list, []);
  }

  class URLSearchParams {
    constructor(init) {
      var entries = [];
      if (init !== undefined && init !== null && (typeof init === 'object' || typeof init === 'function')) {
        if (typeof init[iteratorSymbol] === 'function') {
          for (var entry of init) entries.push([toText(entry[0]), toText(entry[1])]);
        } else {
          var names = keys(init);
          for (var i = 0; i < names.length; i++) entries.push([names[i], toText(init[names[i]])]);
        }
      } else if (init !== undefined) {
        entries = parsePairs(toText(init));
      }
      paramStates.set(this, { entries: entries, owner: null });
    }
    static _attach(params, owner) {
      paramState(params).owner = owner;
    }
    append(name, value) {
      paramState(this).entries.push([toText(name), toText(value)]);
      changed(this);
    }
    delete(name) {
      name = toText(name);
      var state = paramState(this);
      state.entries = state.entries.filter(function (entry) { return entry[0] !== name; });
      changed(this);
    }
    get(name) {
      name = toText(name);
      var entries = paramState(this).entries;
      for (var i = 0; i < entries.length; i++) if (entries[i][0] === name) return entries[i][1];
      return null;
    }
    getAll(name) {
      name = toText(name);
      return paramState(this).entries.filter(function (entry) { return entry[0] === name; })
        .map(function (entry) { return entry[1]; });
    }
    has(name) {
      return this.get(name) !== null;
    }
    set(name, value) {
      name = toText(name);
      value = toText(value);
      var state = paramState(this);
      var kept = [];
      var found = false;
      for (var i = 0; i < state.entries.length; i++) {
        if (state.entries[i][0] !== name) kept.push(state.entries[i]);
        else if (!found) kept.push([name, value]);
        found = found || state.entries[i][0] === name;
      }
      if (!found) kept.push([name, value]);
      state.entries = kept;
      changed(this);
    }
    // Stable: entries of one name keep their order.
    sort() {
      paramState(this).entries.sort(function (a, b) { return a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0; });
      changed(this);
    }
    forEach(fn, thisArg) {
      var entries = paramState(this).entries;
      for (var i = 0; i < entries.length; i++) apply(fn, thisArg, [entries[i][1], entries[i][0], this]);
    }
    keys() {
      return snapshot(paramState(this).entries.map(function (entry) { return entry[0]; }));
    }
    values() {
      return snapshot(paramState(this).entries.map(function (entry) { return entry[1]; }));
    }
    entries() {
      return snapshot(paramState(this).entries.map(function (entry) { return [entry[0], entry[1]]; }));
    }
    [Symbol.iterator]() {
      return this.entries();
    }
    get size() {
      return paramState(this).entries.length;
    }
    toString() {
      return paramState(this).entries.map(function (entry) {
        return formEncode(entry[0]) + '=' + formEncode(entry[1]);
      }).join('&');
    }
  }
  install('URLSearchParams', URLSearchParams);

  // --- URL --------------------------------------------------------------------------------

  // Each URL's parts record and its search parameters.
  var urlStates = new WeakMapType();

  function urlParts(url) {
    return urlStates.get(url).parts;
  }

  function attachParams(url) {
    var state = urlStates.get(url);
    state.params = new URLSearchParams(state.parts.search);
    URLSearchParams._attach(state.params, url);
  }

  function hostOf(parts) {
    return parts.port === '' ? parts.hostname : parts.hostname + ':' + parts.port;
  }

  class URL {
    constructor(url, base) {
      var parts = nativeParseURL(toText(url), base === undefined ? null : toText(base));
      if (parts === undefined) throw new TypeErrorType('Invalid URL: ' + url);
      urlStates.set(this, { parts: parts, params: null });
      attachParams(this);
    }
    static canParse(url, base) {
      try {
        new URL(url, base);
        return true;
      } catch (e) {
        return false;
      }
    }
    _searchChanged(text) {
      urlParts(this).search = text === '' ? '' : '?' + text;
    }
    get protocol() { return urlParts(this).protocol; }
    set protocol(value) {
      value = toText(value);
      urlParts(this).protocol = value.endsWith(':') ? value : value + ':';
    }
    get username() { return urlParts(this).username; }
    set username(value) { urlParts(this).username = toText(value); }
    get password() { return urlParts(this).password; }
    set password(value) { urlParts(this).password = toText(value); }
    get hostname() { return urlParts(this).hostname; }
    set hostname(value) { urlParts(this).hostname = toText(value); }
    get port() { return urlParts(this).port; }
    set port(value) { urlParts(this).port = toText(value); }
    get host() { return hostOf(urlParts(this)); }
    // The port follows the last colon that is not inside an address literal's brackets.
    set host(value) {
      value = toText(value);
      var parts = urlParts(this);
      var colon = value.lastIndexOf(':');
      if (colon >= 0 && value.indexOf(']', colon) < 0) {
        parts.hostname = value.slice(0, colon);
        parts.port = value.slice(colon + 1);
      } else {
        parts.hostname = value;
        parts.port = '';
      }
    }
    get origin() {
      var parts = urlParts(this);
      return parts.hostname === '' ? 'null' : parts.protocol + '//' + hostOf(parts);
    }
    get pathname() { return urlParts(this).pathname; }
    set pathname(value) {
      value = toText(value);
      var parts = urlParts(this);
      parts.pathname = value.charAt(0) !== '/' && parts.hostname !== '' ? '/' + value : value;
    }
    get search() {
      var search = urlParts(this).search;
      return search.length > 1 ? search : '';
    }
    set search(value) {
      value = toText(value);
      if (value.charAt(0) === '?') value = value.slice(1);
      urlParts(this).search = value === '' ? '' : '?' + value;
      attachParams(this);
    }
    get searchParams() { return urlStates.get(this).params; }
    get hash() {
      var hash = urlParts(this).hash;
      return hash.length > 1 ? hash : '';
    }
    set hash(value) {
      value = toText(value);
      if (value.charAt(0) === '#') value = value.slice(1);
      urlParts(this).hash = value === '' ? '' : '#' + value;
    }
    get href() {
      var parts = urlParts(this);
      var text = parts.protocol;
      if (parts.hostname !== '' || parts.special) text += '//';
      if (parts.username !== '')
        text += parts.username + (parts.password !== '' ? ':' + parts.password : '') + '@';
      return text + hostOf(parts) + parts.pathname + this.search + this.hash;
    }
    set href(value) {
      var other = new URL(value);
      var state = urlStates.get(this);
      var taken = urlStates.get(other);
      state.parts = taken.parts;
      state.params = taken.params;
      URLSearchParams._attach(state.params, this);
    }
    toString() { return this.href; }
    toJSON() { return this.href; }
  }
  install('URL', URL);

  // --- structuredClone --------------------------------------------------------------------

  var notCloneable = '복제할 수 없는 값입니다';

  // `copies` maps every object met so far to its copy, which keeps shared references and cycles.
  function cloneValue(value, copies) {
    var type = typeof value;
    if (type === 'function' || type === 'symbol') throw new ErrorType(notCloneable);
    if (type !== 'object' || value === null) return value;
    if (copies.has(value)) return copies.get(value);
    var copy;
    if (value instanceof DateType) {
      copy = new DateType(value.getTime());
    } else if (value instanceof RegExpType) {
      copy = new RegExpType(value.source, value.flags);
    } else if (value instanceof ArrayBufferType) {
      copy = value.slice(0);
    } else if (isView(value)) {
      var buffer = cloneValue(value.buffer, copies);
      if (value instanceof DataViewType) {
        copy = new DataViewType(buffer, value.byteOffset, value.byteLength);
      } else {
        for (var v = 0; v < viewTypes.length && !copy; v++)
          if (value instanceof viewTypes[v]) copy = new viewTypes[v](buffer, value.byteOffset, value.length);
      }
    } else if (value instanceof MapType) {
      copy = new MapType();
      copies.set(value, copy);
      value.forEach(function (member, key) { copy.set(cloneValue(key, copies), cloneValue(member, copies)); });
      return copy;
    } else if (value instanceof SetType) {
      copy = new SetType();
      copies.set(value, copy);
      value.forEach(function (member) { copy.add(cloneValue(member, copies)); });
      return copy;
    } else if (isArray(value)) {
      copy = new Array(value.length);
      copies.set(value, copy);
      for (var i = 0; i < value.length; i++) copy[i] = cloneValue(value[i], copies);
      return copy;
    } else {
      copy = {};
      copies.set(value, copy);
      var names = keys(value);
      for (var n = 0; n < names.length; n++) defineMember(copy, names[n], cloneValue(value[names[n]], copies));
      return copy;
    }
    copies.set(value, copy);
    return copy;
  }

  install('structuredClone', function structuredClone(value) {
    return cloneValue(value, new MapType());
  });

  // --- util -------------------------------------------------------------------------------

  var algorithms = ['md5', 'sha1', 'sha224', 'sha256', 'sha384', 'sha512'];

  function checkAlgorithm(algorithm) {
    if (algorithms.indexOf(algorithm) < 0) throw new ErrorType('알 수 없는 알고리즘: ' + toText(algorithm));
  }

  function textOfBytes(bytes) {
    var text = nativeUTF8(cap(bytes), false);
    if (text === undefined) throw new ErrorType(notText);
    return text;
  }

  function rot13(text) {
    return text.replace(/[A-Za-z]/g, function (c) {
      var first = c <= 'Z' ? 65 : 97;
      return fromCharCode((c.charCodeAt(0) - first + 13) % 26 + first);
    });
  }

  var util = {
    localize: function localize(text) {
      return nativeLocalize(toText(text));
    },
    hasDictionaryDefinition: function hasDictionaryDefinition(text) {
      return nativeDefinition(toText(text)) !== undefined;
    },
    getDictionaryDefinition: function getDictionaryDefinition(text) {
      return nativeDefinition(toText(text));
    },
    htmlToMarkdown: function htmlToMarkdown(html) {
      return nativeHtmlToMarkdown(toText(html));
    },
    cleanHtml: function cleanHtml(html) {
      return nativeCleanHtml(toText(html));
    },
    base64Encode: function base64Encode(data, options) {
      var given = options || {};
      return encodeBase64(toBytes(data), !!given.urlSafe, !!given.trimmed);
    },
    base64Decode: function base64Decode(text, options) {
      var bytes = decodeBase64(text);
      return options && options.bytes ? bytes : textOfBytes(bytes);
    },
    buildQuery: function buildQuery(object) {
      return keys(object).map(function (name) {
        return encodeComponent(name) + '=' + encodeComponent(object[name]);
      }).join('&');
    },
    parseQuery: function parseQuery(query) {
      var result = {};
      for (var entry of new URLSearchParams(query)) defineMember(result, entry[0], entry[1]);
      return result;
    },
    // Options are stored as the base64 of their JSON text with the letters rotated by 13.
    clarify: function clarify(obscured) {
      return parseJSON(textOfBytes(decodeBase64(rot13(toText(obscured)))));
    },
    sleep: function sleep(ms) {
      return global.sleep(ms);
    },
    getRandomValues: function getRandomValues(array) {
      if (!isView(array)) throw new TypeErrorType('TypedArray가 필요합니다');
      if (array.byteLength > 65536) {
        var quota = new ErrorType('getRandomValues: 한 번에 65536바이트까지만 요청할 수 있습니다');
        quota.name = 'QuotaExceededError';
        throw quota;
      }
      new Bytes(array.buffer, array.byteOffset, array.byteLength).set(nativeRandomBytes(array.byteLength));
      return array;
    },
    randomUniform: function randomUniform(max) {
      return nativeRandomUniform(max >>> 0);
    },
    randomUuid: function randomUuid() {
      return nativeUuid();
    },
    hash: function hash(data, algorithm) {
      checkAlgorithm(algorithm);
      return nativeDigest(cap(toBytes(data)), algorithm, null);
    },
    hmac: function hmac(data, key, algorithm) {
      checkAlgorithm(algorithm);
      return nativeDigest(cap(toBytes(data)), algorithm, cap(toBytes(key)));
    },
    constant: freeze({
      MODIFIER_SHIFT: 131072,
      MODIFIER_CONTROL: 262144,
      MODIFIER_OPTION: 524288,
      MODIFIER_COMMAND: 1048576,
      KEY_RETURN: 0x24,
      KEY_TAB: 0x30,
      KEY_SPACE: 0x31,
      KEY_DELETE: 0x33,
      KEY_ESCAPE: 0x35,
      KEY_LEFTARROW: 0x7B,
      KEY_RIGHTARROW: 0x7C,
      KEY_DOWNARROW: 0x7D,
      KEY_UPARROW: 0x7E
    })
  };
  ['getSpellingLanguages', 'getPreferredSpellingLanguages', 'checkSpelling', 'getSpellingGuesses']
    .forEach(function (name) {
      util[name] = function () {
        throw new ErrorType('Velmo은 util.' + name + '()을 아직 지원하지 않습니다');
      };
    });
  defineProperty(util, 'localeInfo', { get: function () { return nativeLocaleInfo(); },
                                       enumerable: true, configurable: true });
  defineProperty(util, 'timeZoneInfo', { get: function () { return nativeTimeZoneInfo(); },
                                         enumerable: true, configurable: true });
  install('util', util);

  // --- pasteboard -------------------------------------------------------------------------

  // Only a running action reaches the user's clipboard: not module code at load, not dynamic lists.
  var pasteboard = {};
  defineProperty(pasteboard, 'text', {
    get: function () {
      if (nativePhase() !== 'action') throw new ErrorType('클립보드는 액션을 실행하는 동안에만 읽을 수 있습니다');
      return nativePasteboardText();
    },
    set: function (value) {
      if (nativePhase() !== 'action') throw new ErrorType('클립보드는 액션을 실행하는 동안에만 바꿀 수 있습니다');
      nativeSetPasteboardText(toText(value));
    },
    enumerable: true,
    configurable: true
  });
  install('pasteboard', pasteboard);
})
