(function (native) {
  'use strict';
  var global = globalThis;
  var defineProperty = Object.defineProperty;
  var keys = Object.keys;
  var stringify = JSON.stringify;
  var parseJSON = JSON.parse;
  var toText = String;
  var ErrorType = Error;
  var TypeErrorType = TypeError;
  var PromiseType = Promise;
  var ArrayBufferType = ArrayBuffer;
  var Uint8ArrayType = Uint8Array;
  var URLType = global.URL;
  var URLSearchParamsType = global.URLSearchParams;
  var base64Encode = global.util.base64Encode;
  var nativeHasNetwork = native.hasNetwork;
  var nativeAbort = native.abort;
  var nativeHttp = native.http;
  var nativeBodyText = native.bodyText;
  var applyFunction = Reflect.apply;
  var sliceBuffer = ArrayBuffer.prototype.slice;
  var hasOwn = Object.prototype.hasOwnProperty;
  var nativePhase = native.phase;

  var noNetwork = '네트워크를 쓰려면 확장의 entitlements에 network가 있어야 합니다';
  var notInAction = '액션을 실행하는 동안에만 네트워크를 쓸 수 있습니다';
  var notOpened = 'open()을 먼저 불러야 합니다';
  var failed = '네트워크 요청에 실패했습니다';

  function install(name, value) {
    defineProperty(global, name, { value: value, writable: true, configurable: true, enumerable: false });
  }

  // A response field's value, or null; the names arrive lower-cased, and only the response's own
  // fields count (never what every object inherits).
  function fieldValue(headers, name) {
    var wanted = toText(name).toLowerCase();
    return applyFunction(hasOwn, headers, [wanted]) ? headers[wanted] : null;
  }

  // The request body as Base64 text, or undefined for none.
  function bodyText(body) {
    if (body === undefined || body === null) return undefined;
    if (URLSearchParamsType && body instanceof URLSearchParamsType) return base64Encode(toText(body));
    if (typeof body === 'string' || body instanceof ArrayBufferType) return base64Encode(body);
    var buffer = body.buffer;
    if (!(buffer instanceof ArrayBufferType)) return '';
    return base64Encode(new Uint8ArrayType(buffer, body.byteOffset, body.byteLength));
  }

  class XMLHttpRequest {
    constructor() {
      if (!nativeHasNetwork()) throw new ErrorType(noNetwork);
      this.readyState = 0;
      this.status = 0;
      this.statusText = '';
      this.responseURL = '';
      this.responseType = '';
      this.timeout = 0;
      this.withCredentials = false;
      this.onreadystatechange = null;
      this.onload = null;
      this.onloadend = null;
      this.onerror = null;
      this.ontimeout = null;
      this.onabort = null;
      this.upload = { addEventListener: function () {}, removeEventListener: function () {} };
      this._headers = {};
      this._listeners = {};
      this._sent = false;
      this._sendId = 0;
      this._slot = 0;
    }

    open(method, url) {
      this._method = toText(method);
      this._url = toText(url);
      this.readyState = 1;
      this._fire('readystatechange');
    }

    setRequestHeader(name, value) {
      this._headers[toText(name)] = toText(value);
    }

    addEventListener(type, listener) {
      var list = this._listeners[type] || (this._listeners[type] = []);
      list.push(listener);
    }

    removeEventListener(type, listener) {
      var list = this._listeners[type];
      if (list) this._listeners[type] = list.filter(function (each) { return each !== listener; });
    }

    getResponseHeader(name) {
      var headers = this._responseHeaders;
      return headers ? fieldValue(headers, name) : null;
    }

    getAllResponseHeaders() {
      var headers = this._responseHeaders;
      if (!headers) return '';
      return keys(headers).map(function (name) { return name + ': ' + headers[name]; }).join('\r\n');
    }

    abort() {
      if (this._sent && this.readyState !== 4) {
        this._sent = false;
        this._sendId += 1;
        nativeAbort(this._slot);
        this.readyState = 4;
        this._fire('readystatechange');
        this._fire('abort');
        this._fire('loadend');
        this.readyState = 0;
      } else if (this.readyState === 4) {
        this.readyState = 0;
      }
    }

    _fire(type) {
      var event = { type: type, target: this, currentTarget: this };
      var handler = this['on' + type];
      if (typeof handler === 'function') handler.call(this, event);
      var list = this._listeners[type];
      if (!list) return;
      list = list.slice();
      for (var i = 0; i < list.length; i++)
        if (typeof list[i] === 'function') list[i].call(this, event);
    }

    send(body) {
      if (!nativeHasNetwork()) throw new ErrorType(noNetwork);
      if (nativePhase() !== 'action') throw new ErrorType(notInAction);
      if (this._method === undefined) throw new ErrorType(notOpened);
      var wantsBytes = this.responseType === 'arraybuffer';
      var description = {
        method: this._method,
        url: this._url,
        headers: this._headers,
        timeout: this.timeout,
        binary: wantsBytes,
        text: !wantsBytes || this._wantText === true
      };
      var encoded = bodyText(body);
      if (encoded !== undefined) description.body = encoded;
      var request = this;
      var sendId = (this._sendId += 1);
      this._sent = true;
      this._slot = nativeHttp(stringify(description), function (metaText, text, bytes) {
        if (request._sendId !== sendId) return;
        request._sent = false;
        var meta;
        var loaded = false;
        try {
          meta = parseJSON(metaText);
          if (meta.error === undefined) {
            request.status = meta.status;
            request.statusText = meta.statusText;
            request.responseURL = meta.url;
            request._responseHeaders = meta.headers;
            if (wantsBytes) {
              request.response = bytes === null ? new ArrayBufferType(0) : bytes;
              if (text !== null) request.responseText = text;
            } else {
              request.responseText = text === null ? '' : text;
              if (request.responseType === 'json') {
                try { request.response = parseJSON(request.responseText); } catch (e) { request.response = null; }
              } else {
                request.response = request.responseText;
              }
            }
            loaded = true;
          }
        } catch (e) {
          loaded = false;
        }
        request.readyState = 4;
        request._fire('readystatechange');
        if (loaded) {
          request._fire('load');
        } else {
          request._fire(meta && meta.timeout === true ? 'timeout' : 'error');
        }
        request._fire('loadend');
      });
    }
  }
  defineProperty(XMLHttpRequest, 'UNSENT', { value: 0 });
  defineProperty(XMLHttpRequest, 'OPENED', { value: 1 });
  defineProperty(XMLHttpRequest, 'HEADERS_RECEIVED', { value: 2 });
  defineProperty(XMLHttpRequest, 'LOADING', { value: 3 });
  defineProperty(XMLHttpRequest, 'DONE', { value: 4 });
  install('XMLHttpRequest', XMLHttpRequest);

  // The response object of a fetch. Its text is read from the body the first time it is asked
  // for; until then the script is handed a copy of the bytes, so that changing them cannot change
  // the text.
  function responseOf(request) {
    var headers = request._responseHeaders || {};
    var body = request.response;
    var text;
    var handed;
    function textOf() {
      if (text === undefined) text = nativeBodyText(body);
      return text;
    }
    function bytesOf() {
      if (handed === undefined) handed = text === undefined ? applyFunction(sliceBuffer, body, [0]) : body;
      return handed;
    }
    function lookUp(name) {
      return fieldValue(headers, name);
    }
    return {
      ok: request.status >= 200 && request.status <= 299,
      status: request.status,
      statusText: request.statusText,
      url: request.responseURL,
      headers: {
        get: lookUp,
        has: function (name) { return lookUp(name) !== null; }
      },
      text: function () { return PromiseType.resolve(textOf()); },
      json: function () {
        return new PromiseType(function (resolve) { resolve(parseJSON(textOf())); });
      },
      arrayBuffer: function () { return PromiseType.resolve(bytesOf()); }
    };
  }

  function fetch(input, init) {
    if (init === undefined) init = {};
    return new PromiseType(function (resolve, reject) {
      var request = new XMLHttpRequest();
      var method = init.method === undefined || init.method === null ? 'GET' : init.method;
      var url;
      if (URLType && input instanceof URLType) url = input.href;
      else if (input !== null && input !== undefined && input.url !== undefined && input.url !== null)
        url = toText(input.url);
      else url = toText(input);
      request.open(method, url);
      request.responseType = 'arraybuffer';
      var headers = init.headers === undefined || init.headers === null ? {} : init.headers;
      keys(headers).forEach(function (name) { request.setRequestHeader(name, headers[name]); });
      function fail() { reject(new TypeErrorType(failed)); }
      request.addEventListener('error', fail);
      request.addEventListener('timeout', fail);
      request.addEventListener('load', function () { resolve(responseOf(request)); });
      request.send(init.body);
    });
  }
  install('fetch', fetch);
})
