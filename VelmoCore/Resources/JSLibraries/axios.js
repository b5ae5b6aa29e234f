// The HTTP client module: the common part of the axios interface (instances and their defaults,
// interceptors, the method shortcuts, errors and cancellation) over XMLHttpRequest. Features that
// need more than that (adapters, proxies, progress events, transforms, form data) are refused with
// a clear error instead of being ignored.
'use strict';

var METHOD_NAMES = ['get', 'delete', 'head', 'options', 'post', 'put', 'patch'];
var REFUSED_KEYS = ['adapter', 'proxy', 'onUploadProgress', 'onDownloadProgress', 'transformRequest',
    'transformResponse', 'paramsSerializer'];
var RESPONSE_TYPES = ['json', 'text', 'arraybuffer', ''];
var UNSUPPORTED = '지원하지 않는 기능: axios ';
// The runtime's own bounds on a request's time-out, in milliseconds: none or less than one means
// the longest, and nothing waits longer than that.
var LONGEST_TIMEOUT = 30000;

var base64Encode = util.base64Encode;
var defineProperty = Object.defineProperty;

function isPlainObject(value) {
    return value !== null && typeof value === 'object' && Object.getPrototypeOf(value) === Object.prototype;
}

function sameName(a, b) {
    return String(a).toLowerCase() === String(b).toLowerCase();
}

// Writes one header: every name equal to it without regard to case goes, then the value is stored
// under the name as given unless it is undefined, null or false.
function setHeader(headers, name, value) {
    Object.keys(headers).forEach(function (existing) {
        if (sameName(existing, name)) delete headers[existing];
    });
    if (value !== undefined && value !== null && value !== false) headers[name] = String(value);
}

// A header object: the fields as enumerable members, and four methods that are not.
function headerObject(fields) {
    var headers = {};
    Object.keys(fields || {}).forEach(function (name) {
        headers[name] = fields[name];
    });
    function lookUp(name) {
        var found = Object.keys(headers).filter(function (existing) { return sameName(existing, name); });
        return found.length ? headers[found[found.length - 1]] : undefined;
    }
    var methods = {
        set: function (name, value) {
            setHeader(headers, name, value);
            return headers;
        },
        get: lookUp,
        has: function (name) { return lookUp(name) !== undefined; },
        delete: function (name) {
            var removed = false;
            Object.keys(headers).forEach(function (existing) {
                if (!sameName(existing, name)) return;
                delete headers[existing];
                removed = true;
            });
            return removed;
        }
    };
    Object.keys(methods).forEach(function (name) {
        defineProperty(headers, name, { value: methods[name], writable: true, configurable: true, enumerable: false });
    });
    return headers;
}

function mergeConfig(a, b) {
    var merged = Object.assign({}, a);
    if (!b) return merged;
    Object.keys(b).forEach(function (key) {
        var value = b[key];
        if (value === undefined) return;
        if (key === 'headers' && value) {
            var headers = {};
            [a && a.headers, value].forEach(function (source) {
                if (!source) return;
                Object.keys(source).forEach(function (name) {
                    var entry = source[name];
                    if (isPlainObject(entry))
                        headers[name] = Object.assign({}, isPlainObject(headers[name]) ? headers[name] : {}, entry);
                    else
                        headers[name] = entry;
                });
            });
            merged.headers = headers;
        } else if (key === 'params' && isPlainObject(value) && a && isPlainObject(a.params)) {
            merged.params = Object.assign({}, a.params, value);
        } else {
            merged[key] = value;
        }
    });
    return merged;
}

// The header fields of one request: the common ones, then the method's own, then the plain fields.
function flattenHeaders(headers, method) {
    var flat = {};
    headers = headers || {};
    [headers.common, headers[method]].forEach(function (group) {
        if (!group || typeof group !== 'object') return;
        Object.keys(group).forEach(function (name) { setHeader(flat, name, group[name]); });
    });
    Object.keys(headers).forEach(function (name) {
        if (name === 'common' || METHOD_NAMES.indexOf(name) >= 0 || isPlainObject(headers[name])) return;
        setHeader(flat, name, headers[name]);
    });
    return flat;
}

function joinURL(base, url) {
    if (url === undefined || url === null) return base === undefined || base === null ? '' : String(base);
    url = String(url);
    if (base === undefined || base === null || base === '' || /^[a-z][a-z\d+\-.]*:/i.test(url)) return url;
    return String(base).replace(/\/+$/, '') + '/' + url.replace(/^\/+/, '');
}

function queryOf(params) {
    if (params === undefined || params === null) return '';
    if (params instanceof URLSearchParams) return params.toString();
    var search = new URLSearchParams();
    Object.keys(params).forEach(function (name) {
        var value = params[name];
        if (value === null || value === undefined) return;
        if (Array.isArray(value)) {
            value.forEach(function (element) { search.append(name + '[]', element); });
        } else if (value instanceof Date) {
            search.append(name, value.toISOString());
        } else if (typeof value === 'object') {
            search.append(name, JSON.stringify(value));
        } else {
            search.append(name, String(value));
        }
    });
    return search.toString();
}

function buildURL(base, url, params) {
    var built = joinURL(base, url);
    var query = queryOf(params);
    if (query) built += (built.indexOf('?') >= 0 ? '&' : '?') + query;
    return built;
}

// The time-out a request really gets, as the runtime bounds it.
function effectiveTimeout(timeout) {
    if (typeof timeout !== 'number' || !isFinite(timeout) || timeout <= 0) return LONGEST_TIMEOUT;
    return Math.min(timeout, LONGEST_TIMEOUT);
}

function parseHeaders(raw) {
    var headers = {};
    String(raw || '').split(/\r?\n/).forEach(function (line) {
        var colon = line.indexOf(':');
        if (colon < 1) return;
        headers[line.slice(0, colon).trim().toLowerCase()] = line.slice(colon + 1).trim();
    });
    return headers;
}

class AxiosError extends Error {
    constructor(message, code, config, request, response) {
        super(message);
        this.name = 'AxiosError';
        this.isAxiosError = true;
        this.code = code;
        this.config = config;
        this.request = request;
        this.response = response;
        this.status = response ? response.status : undefined;
    }

    toJSON() {
        return { message: this.message, name: this.name, code: this.code, status: this.status };
    }
}

class CanceledError extends AxiosError {
    constructor(message, config, request) {
        super(message === undefined || message === null ? 'canceled' : message, 'ERR_CANCELED', config, request);
        this.name = 'CanceledError';
        this.__CANCEL__ = true;
    }
}

class CancelToken {
    constructor(executor) {
        var token = this;
        var settle;
        this.reason = undefined;
        this.promise = new Promise(function (resolve) { settle = resolve; });
        executor(function cancel(message) {
            if (token.reason) return;
            token.reason = new CanceledError(message);
            settle(token.reason);
        });
    }

    throwIfRequested() {
        if (this.reason) throw this.reason;
    }

    static source() {
        var cancel;
        var token = new CancelToken(function (given) { cancel = given; });
        return { token: token, cancel: cancel };
    }
}

class InterceptorManager {
    constructor() {
        this.handlers = [];
    }

    use(fulfilled, rejected) {
        this.handlers.push({ fulfilled: fulfilled, rejected: rejected });
        return this.handlers.length - 1;
    }

    eject(index) {
        if (this.handlers[index]) this.handlers[index] = null;
    }

    clear() {
        this.handlers = [];
    }

    forEach(visit) {
        this.handlers.forEach(function (handler) {
            if (handler !== null) visit(handler);
        });
    }
}

function send(config) {
    return new Promise(function (resolve, reject) {
        REFUSED_KEYS.forEach(function (key) {
            if (config[key] !== undefined) throw new Error(UNSUPPORTED + key);
        });
        if (config.responseType !== undefined && RESPONSE_TYPES.indexOf(config.responseType) < 0)
            throw new Error(UNSUPPORTED + 'responseType ' + config.responseType);
        var token = config.cancelToken;
        if (token && token.reason) throw token.reason;
        if (config.signal && config.signal.aborted) throw new CanceledError('canceled', config);

        var headers = headerObject(config.headers);
        var method = config.method ? String(config.method).toUpperCase() : 'GET';
        var data = method === 'GET' || method === 'HEAD' ? undefined : config.data;
        var body;
        if ((typeof FormData !== 'undefined' && data instanceof FormData) ||
            (typeof Blob !== 'undefined' && data instanceof Blob))
            throw new Error(UNSUPPORTED + 'FormData/Blob 본문');
        if (data === null || data === undefined) {
            headers.delete('Content-Type');
        } else if (data instanceof URLSearchParams) {
            body = data.toString();
            if (!headers.has('Content-Type')) headers.set('Content-Type', 'application/x-www-form-urlencoded;charset=utf-8');
        } else if (typeof data === 'string') {
            body = data;
            if (!headers.has('Content-Type')) headers.set('Content-Type', 'application/x-www-form-urlencoded');
        } else if (ArrayBuffer.isView(data) || data instanceof ArrayBuffer) {
            body = data;
        } else {
            body = JSON.stringify(data);
            if (!headers.has('Content-Type')) headers.set('Content-Type', 'application/json');
        }
        if (config.auth) {
            var user = config.auth.username;
            var password = config.auth.password;
            headers.set('Authorization', 'Basic ' + base64Encode(
                (user === undefined || user === null ? '' : String(user)) + ':' +
                (password === undefined || password === null ? '' : String(password))));
        }

        var request = new XMLHttpRequest();
        request.open(method, buildURL(config.baseURL, config.url, config.params));
        Object.keys(headers).forEach(function (name) { request.setRequestHeader(name, headers[name]); });
        if (config.responseType === 'arraybuffer') request.responseType = 'arraybuffer';
        request.timeout = config.timeout === undefined ? 0 : config.timeout;

        request.onerror = function () {
            reject(new AxiosError('Network Error', 'ERR_NETWORK', config, request));
        };
        request.ontimeout = function () {
            reject(new AxiosError('timeout of ' + effectiveTimeout(request.timeout) + 'ms exceeded', 'ECONNABORTED',
                config, request));
        };
        request.onabort = function () {
            reject(token && token.reason ? token.reason : new CanceledError('canceled', config, request));
        };
        request.onload = function () {
            var result = config.responseType === 'arraybuffer' ? request.response : request.responseText;
            if (typeof result === 'string' && result !== '' && config.responseType !== 'text') {
                try {
                    result = JSON.parse(result);
                } catch (e) {
                    // Not JSON: the text stays as it came.
                }
            }
            var response = {
                data: result,
                status: request.status,
                statusText: request.statusText,
                headers: parseHeaders(request.getAllResponseHeaders()),
                config: config,
                request: request
            };
            var valid = typeof config.validateStatus === 'function'
                ? config.validateStatus(response.status)
                : response.status >= 200 && response.status <= 299;
            if (valid) {
                resolve(response);
                return;
            }
            reject(new AxiosError('Request failed with status code ' + response.status,
                response.status >= 500 ? 'ERR_BAD_RESPONSE' : 'ERR_BAD_REQUEST', config, request, response));
        };
        if (token && token.promise) token.promise.then(function () { request.abort(); });
        if (config.signal && typeof config.signal.addEventListener === 'function')
            config.signal.addEventListener('abort', function () { request.abort(); });
        request.send(body);
    });
}

function dispatch(instance, config) {
    var merged = mergeConfig(instance.defaults, config);
    merged.method = merged.method ? String(merged.method).toLowerCase() : 'get';
    merged.headers = headerObject(flattenHeaders(merged.headers, merged.method));
    var requestHandlers = [];
    instance.interceptors.request.forEach(function (handler) { requestHandlers.unshift(handler); });
    var chain = Promise.resolve(merged);
    requestHandlers.forEach(function (handler) { chain = chain.then(handler.fulfilled, handler.rejected); });
    chain = chain.then(send);
    instance.interceptors.response.forEach(function (handler) {
        chain = chain.then(handler.fulfilled, handler.rejected);
    });
    return chain;
}

function createInstance(defaults) {
    var instance = function axios(urlOrConfig, config) {
        if (typeof urlOrConfig === 'string') {
            config = Object.assign({}, config);
            config.url = urlOrConfig;
        } else {
            config = urlOrConfig || {};
        }
        return instance.request(config);
    };
    instance.defaults = defaults;
    instance.interceptors = { request: new InterceptorManager(), response: new InterceptorManager() };
    instance.request = function request(config) { return dispatch(instance, config || {}); };
    ['get', 'delete', 'head', 'options'].forEach(function (method) {
        instance[method] = function (url, config) {
            return instance.request(Object.assign({}, config, { method: method, url: url }));
        };
    });
    ['post', 'put', 'patch'].forEach(function (method) {
        instance[method] = function (url, data, config) {
            return instance.request(Object.assign({}, config, { method: method, url: url, data: data }));
        };
    });
    instance.create = function create(config) { return createInstance(mergeConfig(instance.defaults, config)); };
    instance.getUri = function getUri(config) {
        config = config || {};
        var base = config.baseURL !== undefined ? config.baseURL : instance.defaults.baseURL;
        return buildURL(base, config.url, config.params);
    };
    instance.isAxiosError = function isAxiosError(value) { return !!(value && value.isAxiosError); };
    instance.isCancel = function isCancel(value) { return !!(value && value.__CANCEL__); };
    instance.AxiosError = AxiosError;
    instance.CanceledError = CanceledError;
    instance.Cancel = CanceledError;
    instance.CancelToken = CancelToken;
    instance.all = function all(list) { return Promise.all(list); };
    instance.spread = function spread(callback) {
        return function (list) { return callback.apply(null, list); };
    };
    instance.default = instance;
    return instance;
}

module.exports = createInstance({ headers: { common: { Accept: 'application/json, text/plain, */*' } } });
