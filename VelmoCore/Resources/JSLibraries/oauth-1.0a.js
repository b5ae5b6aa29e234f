// OAuth 1.0a request signing. The signer builds the signature base text and the signing key and
// leaves the digest to the caller's `hash_function` (for HMAC signatures, one over `util.hmac`);
// the default returns the key, which is the whole signature of the PLAINTEXT method.
'use strict';

var NONCE_ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789';
var SIGNATURE_METHODS = ['HMAC-SHA1', 'HMAC-SHA256', 'PLAINTEXT'];

// URI-component encoding with the five characters it leaves alone encoded too, as OAuth requires.
function percentEncode(text) {
    return encodeURIComponent(String(text)).replace(/[!'()*]/g, function (character) {
        return '%' + character.charCodeAt(0).toString(16).toUpperCase();
    });
}

function parameterText(value) {
    return value === undefined || value === null ? '' : value;
}

function compareText(a, b) {
    return a < b ? -1 : a > b ? 1 : 0;
}

class OAuth {
    constructor(options) {
        var opts = options || {};
        this.consumer = opts.consumer;
        this.signature_method = opts.signature_method ?? 'PLAINTEXT';
        this.hash_function =
            opts.hash_function ??
            function (baseText, key) {
                return key;
            };
        this.nonce_length = opts.nonce_length ?? 32;
        this.version = opts.version ?? '1.0';
        this.parameter_seperator = opts.parameter_seperator ?? ', ';
        this.realm = opts.realm;
    }

    getNonce() {
        var nonce = '';
        for (var count = 0; count < this.nonce_length; count++) {
            nonce += NONCE_ALPHABET[util.randomUniform(NONCE_ALPHABET.length - 1)];
        }
        return nonce;
    }

    getTimeStamp() {
        return Math.floor(Date.now() / 1000);
    }

    authorize(request, token) {
        var theToken = token || {};
        var consumer = this.consumer || {};
        var parameters = {
            oauth_consumer_key: consumer.key,
            oauth_nonce: this.getNonce(),
            oauth_signature_method: this.signature_method,
            oauth_timestamp: this.getTimeStamp(),
            oauth_version: this.version,
        };
        if (theToken.key !== undefined) parameters.oauth_token = theToken.key;

        var url = new URL(request.url);

        // A Map keeps a request field named like an object built-in an ordinary entry.
        var entries = new Map();
        var data = request.data;
        if (typeof data === 'object' && data !== null) {
            Object.keys(data).forEach(function (name) {
                entries.set(name, data[name]);
            });
        }
        Object.keys(parameters).forEach(function (name) {
            entries.set(name, parameters[name]);
        });

        var pairs = [];
        entries.forEach(function (value, name) {
            var values = Array.isArray(value) ? value : [value];
            values.forEach(function (element) {
                pairs.push([percentEncode(name), percentEncode(parameterText(element))]);
            });
        });
        url.searchParams.forEach(function (value, name) {
            pairs.push([percentEncode(name), percentEncode(value)]);
        });
        pairs.sort(function (a, b) {
            return compareText(a[0], b[0]) || compareText(a[1], b[1]);
        });

        var baseText =
            String(request.method).toUpperCase() +
            '&' +
            percentEncode(url.origin + url.pathname) +
            '&' +
            percentEncode(
                pairs
                    .map(function (pair) {
                        return pair[0] + '=' + pair[1];
                    })
                    .join('&')
            );
        var key = percentEncode(parameterText(consumer.secret)) + '&' + percentEncode(parameterText(theToken.secret));

        if (SIGNATURE_METHODS.indexOf(this.signature_method) < 0) {
            throw new Error('지원하지 않는 기능: oauth-1.0a ' + this.signature_method);
        }
        parameters.oauth_signature = this.hash_function(baseText, key);
        return parameters;
    }

    toHeader(parameters) {
        var fields = Object.keys(parameters)
            .filter(function (name) {
                return name.indexOf('oauth_') === 0;
            })
            .sort()
            .map(function (name) {
                return percentEncode(name) + '="' + percentEncode(parameters[name]) + '"';
            });
        var realm = this.realm === undefined || this.realm === null ? '' : 'realm="' + this.realm + '"' + this.parameter_seperator;
        return { Authorization: 'OAuth ' + realm + fields.join(this.parameter_seperator) };
    }
}

OAuth.default = OAuth;
module.exports = OAuth;
