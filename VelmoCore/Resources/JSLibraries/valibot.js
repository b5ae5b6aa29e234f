// Value validation against schemas. A schema is an object whose `_check(value, path)` answers
// either { value } (the checked value) or { issues }, each issue { message, path } with the path
// a list of { key } from the root. Only the members below exist; reading any other member gives
// a function that throws a clear "not supported" error when called.
'use strict';

function hasOwn(object, key) {
    return Object.prototype.hasOwnProperty.call(object, key);
}

// Keys come from the checked data; a key such as "__proto__" must become an ordinary property of
// the result rather than change the result's prototype.
function setOwn(object, key, value) {
    Object.defineProperty(object, key, { value: value, writable: true, enumerable: true, configurable: true });
}

function failure(message, path) {
    return { issues: [{ message: message, path: path.slice() }] };
}

function typeSchema(type) {
    return {
        _check: function (value, path) {
            return typeof value === type ? { value: value } : failure('Invalid type: Expected ' + type, path);
        },
    };
}

function anything() {
    return {
        _check: function (value) {
            return { value: value };
        },
    };
}

// A schema that lets the values `accepted` approves through unchecked and hands the rest to
// `inner`.
function passing(accepted, inner) {
    return {
        _check: function (value, path) {
            return accepted(value) ? { value: value } : inner._check(value, path);
        },
    };
}

function optional(inner) {
    return passing(function (value) {
        return value === undefined;
    }, inner);
}

function nullable(inner) {
    return passing(function (value) {
        return value === null;
    }, inner);
}

function nullish(inner) {
    return passing(function (value) {
        return value === null || value === undefined;
    }, inner);
}

function array(item) {
    return {
        _check: function (value, path) {
            if (!Array.isArray(value)) return failure('Invalid type: Expected array', path);
            var issues = [];
            var output = [];
            for (var index = 0; index < value.length; index++) {
                var checked = item._check(value[index], path.concat([{ key: index }]));
                if (checked.issues) issues = issues.concat(checked.issues);
                else output.push(checked.value);
            }
            return issues.length > 0 ? { issues: issues } : { value: output };
        },
    };
}

function object(shape) {
    return {
        _check: function (value, path) {
            if (typeof value !== 'object' || value === null || Array.isArray(value)) {
                return failure('Invalid type: Expected object', path);
            }
            var issues = [];
            var output = {};
            Object.keys(shape).forEach(function (key) {
                var checked = shape[key]._check(value[key], path.concat([{ key: key }]));
                if (checked.issues) issues = issues.concat(checked.issues);
                else if (checked.value !== undefined || hasOwn(value, key)) setOwn(output, key, checked.value);
            });
            return issues.length > 0 ? { issues: issues } : { value: output };
        },
    };
}

function safeParse(schema, input) {
    var checked = schema._check(input, []);
    if (checked.issues) return { success: false, typed: false, issues: checked.issues, output: input };
    return { success: true, typed: true, output: checked.value, issues: undefined };
}

function parse(schema, input) {
    var checked = schema._check(input, []);
    if (checked.issues) {
        var error = new Error(checked.issues[0].message);
        error.issues = checked.issues;
        throw error;
    }
    return checked.value;
}

function flatten(issues) {
    var root = [];
    var nested = {};
    issues.forEach(function (issue) {
        var path = issue.path || [];
        if (path.length === 0) {
            root.push(issue.message);
            return;
        }
        var key = path
            .map(function (entry) {
                return entry.key;
            })
            .join('.');
        if (!hasOwn(nested, key)) setOwn(nested, key, []);
        nested[key].push(issue.message);
    });
    var flat = {};
    if (root.length > 0) flat.root = root;
    if (Object.keys(nested).length > 0) flat.nested = nested;
    return flat;
}

exports.string = function () {
    return typeSchema('string');
};
exports.number = function () {
    return typeSchema('number');
};
exports.boolean = function () {
    return typeSchema('boolean');
};
exports.unknown = anything;
exports.any = anything;
exports.optional = optional;
exports.nullable = nullable;
exports.nullish = nullish;
exports.array = array;
exports.object = object;
exports.safeParse = safeParse;
exports.parse = parse;
exports.flatten = flatten;

var PASSED_THROUGH = ['then', 'default', '__esModule', 'toJSON'];

module.exports = new Proxy(exports, {
    get: function (target, key, receiver) {
        if (typeof key !== 'string' || key in target || PASSED_THROUGH.indexOf(key) >= 0) {
            return Reflect.get(target, key, receiver);
        }
        return function () {
            throw new Error('지원하지 않는 기능: valibot.' + key);
        };
    },
});
