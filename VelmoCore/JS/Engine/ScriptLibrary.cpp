// The script engine's library, opened on the first call into it rather than with the program: a
// resting program that runs no script keeps it, and the relocations it makes, out of its memory.
// Each of the library's functions the program calls is defined here and hands its call to the
// library's own, found on its first call. The library is opened with its symbols bound at once and
// kept local, and stays open for the life of the process. A library that cannot be opened, or lacks
// a function, ends the process with the reason on the error output: the program depends on it as on
// a library it links.
//
// Thread contract: any thread; each function is found once (a function-local static).

#include "JS/Engine/ScriptLibrary.h"

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

namespace {

// The initialiser runs once even when several threads arrive together: the others wait until the
// handle is ready.
void* scriptLibrary() {
    static void* const opened = [] {
        // RTLD_NOW makes an unresolved symbol fail here, with a reason to print, instead of in the
        // middle of a script. RTLD_LOCAL keeps the library's names from serving symbol lookups of
        // libraries loaded later.
        void* handle = dlopen(VELMO_SCRIPT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            std::fprintf(stderr, "velmo: cannot open the script engine library: %s\n", dlerror());
            std::abort();
        }
        return handle;
    }();
    return opened;
}

// Function is the pointer type taken from the header's declaration of the same name. dlsym knows
// only names, so nothing checks that the library's function has that signature; the declarations
// must match it.
template <typename Function> Function libraryFunction(const char* name) {
    // The search goes through the library's own handle. A search of the whole program could find
    // the wrapper of the same name defined below, which would then call itself without end.
    void* found = dlsym(scriptLibrary(), name);
    if (!found) {
        std::fprintf(stderr, "velmo: the script engine library lacks %s\n", name);
        std::abort();
    }
    return reinterpret_cast<Function>(found);
}

} // namespace

// `real`: the library's own function of the name, found on the first call.
#define LIBRARY_FUNCTION(name) static const auto real = libraryFunction<decltype(&name)>(#name)

extern "C" {

// Parses the script without running it. False means a syntax error, which is reported through
// exception.
bool JSCheckScriptSyntax(JSContextRef ctx, JSStringRef script, JSStringRef sourceURL, int startingLineNumber,
                         JSValueRef* exception) {
    // The macro declares the static pointer named real, so each wrapper keeps its own. The lookup
    // runs on the first call; later calls only go through the pointer.
    LIBRARY_FUNCTION(JSCheckScriptSyntax);
    return real(ctx, script, sourceURL, startingLineNumber, exception);
}

// The caller receives one reference to the new class and owns it.
JSClassRef JSClassCreate(const JSClassDefinition* definition) {
    LIBRARY_FUNCTION(JSClassCreate);
    return real(definition);
}

// Leads from any context, such as the one passed to a callback, to the global context it belongs
// to. The result is not retained for the caller.
JSGlobalContextRef JSContextGetGlobalContext(JSContextRef ctx) {
    LIBRARY_FUNCTION(JSContextGetGlobalContext);
    return real(ctx);
}

JSObjectRef JSContextGetGlobalObject(JSContextRef ctx) {
    LIBRARY_FUNCTION(JSContextGetGlobalObject);
    return real(ctx);
}

JSContextGroupRef JSContextGetGroup(JSContextRef ctx) {
    LIBRARY_FUNCTION(JSContextGetGroup);
    return real(ctx);
}

void JSContextGroupClearExecutionTimeLimit(JSContextGroupRef group) {
    LIBRARY_FUNCTION(JSContextGroupClearExecutionTimeLimit);
    real(group);
}

// Contexts made in one group share a heap and can exchange values. The caller owns the reference
// and gives it back with JSContextGroupRelease.
JSContextGroupRef JSContextGroupCreate(void) {
    LIBRARY_FUNCTION(JSContextGroupCreate);
    return real();
}

void JSContextGroupRelease(JSContextGroupRef group) {
    LIBRARY_FUNCTION(JSContextGroupRelease);
    real(group);
}

// The limit is in seconds. When it is used up the engine calls callback with data: true ends the
// script, false lets it run on for another period. data must therefore stay valid while the limit
// is set.
void JSContextGroupSetExecutionTimeLimit(JSContextGroupRef group, double limit,
                                         JSShouldTerminateCallback callback, void* data) {
    LIBRARY_FUNCTION(JSContextGroupSetExecutionTimeLimit);
    real(group, limit, callback, data);
}

// A null result means the script threw, with the thrown value in exception. A null thisObject
// stands for the global object.
JSValueRef JSEvaluateScript(JSContextRef ctx, JSStringRef script, JSObjectRef thisObject,
                            JSStringRef sourceURL, int startingLineNumber, JSValueRef* exception) {
    LIBRARY_FUNCTION(JSEvaluateScript);
    return real(ctx, script, thisObject, sourceURL, startingLineNumber, exception);
}

// The name is a string the caller must release.
JSStringRef JSGlobalContextCopyName(JSGlobalContextRef ctx) {
    LIBRARY_FUNCTION(JSGlobalContextCopyName);
    return real(ctx);
}

// Puts the context in a group of its own; use JSGlobalContextCreateInGroup where values must pass
// between contexts.
JSGlobalContextRef JSGlobalContextCreate(JSClassRef globalObjectClass) {
    LIBRARY_FUNCTION(JSGlobalContextCreate);
    return real(globalObjectClass);
}

// The new context retains its group, so the caller may release its own reference to the group
// while the context lives on.
JSGlobalContextRef JSGlobalContextCreateInGroup(JSContextGroupRef group, JSClassRef globalObjectClass) {
    LIBRARY_FUNCTION(JSGlobalContextCreateInGroup);
    return real(group, globalObjectClass);
}

void JSGlobalContextRelease(JSGlobalContextRef ctx) {
    LIBRARY_FUNCTION(JSGlobalContextRelease);
    real(ctx);
}

void JSGlobalContextSetName(JSGlobalContextRef ctx, JSStringRef name) {
    LIBRARY_FUNCTION(JSGlobalContextSetName);
    real(ctx, name);
}

JSObjectRef JSObjectCallAsConstructor(JSContextRef ctx, JSObjectRef object, size_t argumentCount,
                                      const JSValueRef arguments[], JSValueRef* exception) {
    LIBRARY_FUNCTION(JSObjectCallAsConstructor);
    return real(ctx, object, argumentCount, arguments, exception);
}

// Null comes back both when the function throws and when object cannot be called, so a null result
// without an exception means it was no function.
JSValueRef JSObjectCallAsFunction(JSContextRef ctx, JSObjectRef object, JSObjectRef thisObject,
                                  size_t argumentCount, const JSValueRef arguments[], JSValueRef* exception) {
    LIBRARY_FUNCTION(JSObjectCallAsFunction);
    return real(ctx, object, thisObject, argumentCount, arguments, exception);
}

// The caller owns the array and ends its use with JSPropertyNameArrayRelease.
JSPropertyNameArrayRef JSObjectCopyPropertyNames(JSContextRef ctx, JSObjectRef object) {
    LIBRARY_FUNCTION(JSObjectCopyPropertyNames);
    return real(ctx, object);
}

size_t JSObjectGetArrayBufferByteLength(JSContextRef ctx, JSObjectRef object, JSValueRef* exception) {
    LIBRARY_FUNCTION(JSObjectGetArrayBufferByteLength);
    return real(ctx, object, exception);
}

// The pointer is borrowed from the buffer object and is not sure to stay valid across later engine
// calls, so fetch it again instead of keeping it.
void* JSObjectGetArrayBufferBytesPtr(JSContextRef ctx, JSObjectRef object, JSValueRef* exception) {
    LIBRARY_FUNCTION(JSObjectGetArrayBufferBytesPtr);
    return real(ctx, object, exception);
}

// Gives the pointer stored by JSObjectMake or JSObjectSetPrivate, or null for an object that has
// no room for one.
void* JSObjectGetPrivate(JSObjectRef object) {
    LIBRARY_FUNCTION(JSObjectGetPrivate);
    return real(object);
}

// A property that does not exist gives undefined, not an exception. A getter may run script here,
// and what it throws arrives in exception.
JSValueRef JSObjectGetProperty(JSContextRef ctx, JSObjectRef object, JSStringRef propertyName,
                               JSValueRef* exception) {
    LIBRARY_FUNCTION(JSObjectGetProperty);
    return real(ctx, object, propertyName, exception);
}

JSValueRef JSObjectGetPropertyAtIndex(JSContextRef ctx, JSObjectRef object, unsigned propertyIndex,
                                      JSValueRef* exception) {
    LIBRARY_FUNCTION(JSObjectGetPropertyAtIndex);
    return real(ctx, object, propertyIndex, exception);
}

size_t JSObjectGetTypedArrayByteLength(JSContextRef ctx, JSObjectRef object, JSValueRef* exception) {
    LIBRARY_FUNCTION(JSObjectGetTypedArrayByteLength);
    return real(ctx, object, exception);
}

// Where the view begins within its buffer, in bytes: a Float64Array made to start at the third
// element of its buffer gives 16.
size_t JSObjectGetTypedArrayByteOffset(JSContextRef ctx, JSObjectRef object, JSValueRef* exception) {
    LIBRARY_FUNCTION(JSObjectGetTypedArrayByteOffset);
    return real(ctx, object, exception);
}

void* JSObjectGetTypedArrayBytesPtr(JSContextRef ctx, JSObjectRef object, JSValueRef* exception) {
    LIBRARY_FUNCTION(JSObjectGetTypedArrayBytesPtr);
    return real(ctx, object, exception);
}

bool JSObjectIsFunction(JSContextRef ctx, JSObjectRef object) {
    LIBRARY_FUNCTION(JSObjectIsFunction);
    return real(ctx, object);
}

// With a null jsClass the result is a plain object, which cannot hold data; private data needs a
// class.
JSObjectRef JSObjectMake(JSContextRef ctx, JSClassRef jsClass, void* data) {
    LIBRARY_FUNCTION(JSObjectMake);
    return real(ctx, jsClass, data);
}

// The bytes are used in place, so they must stay valid until the engine calls bytesDeallocator
// with deallocatorContext, which happens once the buffer is no longer needed.
JSObjectRef JSObjectMakeArrayBufferWithBytesNoCopy(JSContextRef ctx, void* bytes, size_t byteLength,
                                                   JSTypedArrayBytesDeallocator bytesDeallocator,
                                                   void* deallocatorContext, JSValueRef* exception) {
    LIBRARY_FUNCTION(JSObjectMakeArrayBufferWithBytesNoCopy);
    return real(ctx, bytes, byteLength, bytesDeallocator, deallocatorContext, exception);
}

JSObjectRef JSObjectMakeError(JSContextRef ctx, size_t argumentCount, const JSValueRef arguments[],
                              JSValueRef* exception) {
    LIBRARY_FUNCTION(JSObjectMakeError);
    return real(ctx, argumentCount, arguments, exception);
}

JSObjectRef JSObjectMakeFunctionWithCallback(JSContextRef ctx, JSStringRef name,
                                             JSObjectCallAsFunctionCallback callAsFunction) {
    LIBRARY_FUNCTION(JSObjectMakeFunctionWithCallback);
    return real(ctx, name, callAsFunction);
}

// Here length counts elements, while the variant without copying takes bytes: 100 elements of a
// Float64Array take 800 bytes.
JSObjectRef JSObjectMakeTypedArray(JSContextRef ctx, JSTypedArrayType arrayType, size_t length,
                                   JSValueRef* exception) {
    LIBRARY_FUNCTION(JSObjectMakeTypedArray);
    return real(ctx, arrayType, length, exception);
}

JSObjectRef JSObjectMakeTypedArrayWithBytesNoCopy(JSContextRef ctx, JSTypedArrayType arrayType, void* bytes,
                                                  size_t byteLength,
                                                  JSTypedArrayBytesDeallocator bytesDeallocator,
                                                  void* deallocatorContext, JSValueRef* exception) {
    LIBRARY_FUNCTION(JSObjectMakeTypedArrayWithBytesNoCopy);
    return real(ctx, arrayType, bytes, byteLength, bytesDeallocator, deallocatorContext, exception);
}

// False means the object cannot hold private data and nothing was stored, so the caller still has
// the only hold on data.
bool JSObjectSetPrivate(JSObjectRef object, void* data) {
    LIBRARY_FUNCTION(JSObjectSetPrivate);
    return real(object, data);
}

void JSObjectSetProperty(JSContextRef ctx, JSObjectRef object, JSStringRef propertyName, JSValueRef value,
                         JSPropertyAttributes attributes, JSValueRef* exception) {
    LIBRARY_FUNCTION(JSObjectSetProperty);
    real(ctx, object, propertyName, value, attributes, exception);
}

void JSObjectSetPrototype(JSContextRef ctx, JSObjectRef object, JSValueRef value) {
    LIBRARY_FUNCTION(JSObjectSetPrototype);
    real(ctx, object, value);
}

size_t JSPropertyNameArrayGetCount(JSPropertyNameArrayRef array) {
    LIBRARY_FUNCTION(JSPropertyNameArrayGetCount);
    return real(array);
}

// The string belongs to the array. Retain it if it must outlive JSPropertyNameArrayRelease.
JSStringRef JSPropertyNameArrayGetNameAtIndex(JSPropertyNameArrayRef array, size_t index) {
    LIBRARY_FUNCTION(JSPropertyNameArrayGetNameAtIndex);
    return real(array, index);
}

void JSPropertyNameArrayRelease(JSPropertyNameArrayRef array) {
    LIBRARY_FUNCTION(JSPropertyNameArrayRelease);
    real(array);
}

// numChars counts UTF-16 units. The characters are copied, and a zero among them is kept because
// the length is given.
JSStringRef JSStringCreateWithCharacters(const JSChar* chars, size_t numChars) {
    LIBRARY_FUNCTION(JSStringCreateWithCharacters);
    return real(chars, numChars);
}

// Reads up to the first zero byte, so text that may contain one has to go through
// JSStringCreateWithCharacters.
JSStringRef JSStringCreateWithUTF8CString(const char* string) {
    LIBRARY_FUNCTION(JSStringCreateWithUTF8CString);
    return real(string);
}

// The characters live as long as the string and have no closing zero; read them together with
// JSStringGetLength.
const JSChar* JSStringGetCharactersPtr(JSStringRef string) {
    LIBRARY_FUNCTION(JSStringGetCharactersPtr);
    return real(string);
}

// Counts UTF-16 units, not characters as a reader sees them: one emoji outside the basic plane
// counts as 2.
size_t JSStringGetLength(JSStringRef string) {
    LIBRARY_FUNCTION(JSStringGetLength);
    return real(string);
}

void JSStringRelease(JSStringRef string) {
    LIBRARY_FUNCTION(JSStringRelease);
    real(string);
}

// Each retain needs its own JSStringRelease.
JSStringRef JSStringRetain(JSStringRef string) {
    LIBRARY_FUNCTION(JSStringRetain);
    return real(string);
}

JSType JSValueGetType(JSContextRef ctx, JSValueRef value) {
    LIBRARY_FUNCTION(JSValueGetType);
    return real(ctx, value);
}

// A value that is no typed array gives kJSTypedArrayTypeNone; an ArrayBuffer has a type of its
// own.
JSTypedArrayType JSValueGetTypedArrayType(JSContextRef ctx, JSValueRef value, JSValueRef* exception) {
    LIBRARY_FUNCTION(JSValueGetTypedArrayType);
    return real(ctx, value, exception);
}

bool JSValueIsArray(JSContextRef ctx, JSValueRef value) {
    LIBRARY_FUNCTION(JSValueIsArray);
    return real(ctx, value);
}

bool JSValueIsDate(JSContextRef ctx, JSValueRef value) {
    LIBRARY_FUNCTION(JSValueIsDate);
    return real(ctx, value);
}

bool JSValueIsNull(JSContextRef ctx, JSValueRef value) {
    LIBRARY_FUNCTION(JSValueIsNull);
    return real(ctx, value);
}

// NaN and the infinities are numbers too, so a caller that needs a finite value must test for that
// itself.
bool JSValueIsNumber(JSContextRef ctx, JSValueRef value) {
    LIBRARY_FUNCTION(JSValueIsNumber);
    return real(ctx, value);
}

// True for arrays and functions as well, but false for JavaScript's null.
bool JSValueIsObject(JSContextRef ctx, JSValueRef value) {
    LIBRARY_FUNCTION(JSValueIsObject);
    return real(ctx, value);
}

bool JSValueIsString(JSContextRef ctx, JSValueRef value) {
    LIBRARY_FUNCTION(JSValueIsString);
    return real(ctx, value);
}

bool JSValueIsUndefined(JSContextRef ctx, JSValueRef value) {
    LIBRARY_FUNCTION(JSValueIsUndefined);
    return real(ctx, value);
}

JSValueRef JSValueMakeBoolean(JSContextRef ctx, bool boolean) {
    LIBRARY_FUNCTION(JSValueMakeBoolean);
    return real(ctx, boolean);
}

// The result stands for JavaScript's null and differs from the null pointer with which other calls
// report a failure.
JSValueRef JSValueMakeNull(JSContextRef ctx) {
    LIBRARY_FUNCTION(JSValueMakeNull);
    return real(ctx);
}

// Whole numbers are exact only up to 2 to the 53rd power; a larger 64-bit integer may be rounded
// on its way into the double.
JSValueRef JSValueMakeNumber(JSContextRef ctx, double number) {
    LIBRARY_FUNCTION(JSValueMakeNumber);
    return real(ctx, number);
}

JSValueRef JSValueMakeString(JSContextRef ctx, JSStringRef string) {
    LIBRARY_FUNCTION(JSValueMakeString);
    return real(ctx, string);
}

JSValueRef JSValueMakeUndefined(JSContextRef ctx) {
    LIBRARY_FUNCTION(JSValueMakeUndefined);
    return real(ctx);
}

// Needed for a value kept in heap or static memory, where the collector does not look for it.
// Protections are counted, so each needs one JSValueUnprotect.
void JSValueProtect(JSContextRef ctx, JSValueRef value) {
    LIBRARY_FUNCTION(JSValueProtect);
    real(ctx, value);
}

bool JSValueToBoolean(JSContextRef ctx, JSValueRef value) {
    LIBRARY_FUNCTION(JSValueToBoolean);
    return real(ctx, value);
}

// Conversion may run script, such as an object's valueOf. If that throws the result is NaN, which
// a value like undefined gives as well, so only exception tells the two apart.
double JSValueToNumber(JSContextRef ctx, JSValueRef value, JSValueRef* exception) {
    LIBRARY_FUNCTION(JSValueToNumber);
    return real(ctx, value, exception);
}

// null and undefined have no object form: they give a null result and an exception.
JSObjectRef JSValueToObject(JSContextRef ctx, JSValueRef value, JSValueRef* exception) {
    LIBRARY_FUNCTION(JSValueToObject);
    return real(ctx, value, exception);
}

// The caller releases the string. It is null when the conversion throws, as a script's own
// toString may do.
JSStringRef JSValueToStringCopy(JSContextRef ctx, JSValueRef value, JSValueRef* exception) {
    LIBRARY_FUNCTION(JSValueToStringCopy);
    return real(ctx, value, exception);
}

// The value may be collected once its last protection is gone and nothing else reaches it, so this
// comes after its last use.
void JSValueUnprotect(JSContextRef ctx, JSValueRef value) {
    LIBRARY_FUNCTION(JSValueUnprotect);
    real(ctx, value);
}

} // extern "C"
#undef LIBRARY_FUNCTION
