// HTML entity escaping and decoding for extensions. Only the members below exist; reading any
// other member gives a function that throws a clear "not supported" error when called, so an
// extension written for a richer entity library fails with a message instead of a TypeError.
'use strict';

var NAMED = Object.create(null);
NAMED.amp = '&';
NAMED.lt = '<';
NAMED.gt = '>';
NAMED.quot = '"';
NAMED.apos = "'";
NAMED.nbsp = '\u00A0';
NAMED.copy = '\u00A9';
NAMED.reg = '\u00AE';
NAMED.hellip = '\u2026';
NAMED.mdash = '\u2014';
NAMED.ndash = '\u2013';
NAMED.laquo = '\u00AB';
NAMED.raquo = '\u00BB';

var ESCAPED = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&apos;' };

function escapeUTF8(text) {
    return String(text).replace(/[&<>"']/g, function (character) {
        return ESCAPED[character];
    });
}

// Everything outside printable ASCII becomes a hexadecimal reference, except the line breaks and
// tabs that keep the text's layout. The `u` flag makes a surrogate pair one code point.
function encodeHTML(text) {
    return escapeUTF8(text).replace(/[^\x20-\x7E\n\r\t]/gu, function (character) {
        return '&#x' + character.codePointAt(0).toString(16) + ';';
    });
}

// A reference to code point 0, to a surrogate or to a value past the last code point stands for
// no character; it decodes to the replacement character, as browsers do, rather than throwing or
// producing text that is not well formed.
function fromCodePoint(code) {
    if (!(code > 0 && code <= 0x10ffff) || (code >= 0xd800 && code <= 0xdfff)) return '\uFFFD';
    return String.fromCodePoint(code);
}

function decodeHTML(text) {
    return String(text).replace(/&(?:#x([0-9a-f]+)|#([0-9]+)|([a-z]+));?/gi, function (match, hex, decimal, name) {
        if (hex !== undefined) return fromCodePoint(parseInt(hex, 16));
        if (decimal !== undefined) return fromCodePoint(parseInt(decimal, 10));
        var character = NAMED[name.toLowerCase()];
        return character === undefined ? match : character;
    });
}

exports.escapeUTF8 = escapeUTF8;
exports.escape = escapeUTF8;
exports.encodeHTML = encodeHTML;
exports.encodeNonAsciiHTML = encodeHTML;
exports.encode = encodeHTML;
exports.decodeHTML = decodeHTML;
exports.decodeHTMLStrict = decodeHTML;
exports.decode = decodeHTML;

var PASSED_THROUGH = ['then', 'default', '__esModule', 'toJSON'];

module.exports = new Proxy(exports, {
    get: function (target, key, receiver) {
        if (typeof key !== 'string' || key in target || PASSED_THROUGH.indexOf(key) >= 0) {
            return Reflect.get(target, key, receiver);
        }
        return function () {
            throw new Error('지원하지 않는 기능: entities.' + key);
        };
    },
});
