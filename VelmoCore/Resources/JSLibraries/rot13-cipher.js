// ROT13: every ASCII letter moves 13 places on in the alphabet of its case; everything else,
// digits and letters outside ASCII included, stays as it is. Applying it twice gives the text back.
'use strict';

function rot13(text) {
    return String(text).replace(/[A-Za-z]/g, function (letter) {
        var code = letter.charCodeAt(0);
        var base = code <= 90 ? 65 : 97;
        return String.fromCharCode(base + ((code - base + 13) % 26));
    });
}

module.exports = rot13;
