/*
 * Finds the text of a key in stages: language() settles the language, table() loads and keeps that
 * language's entries, lookup() searches them, and string() adds the fallbacks. While the choice is
 * `system`, the language is resolved from a list callback and cached until setChoice or a locale
 * notification clears it. The stages take lock_ one after another and do not hold it across each
 * other, so a choice changed in between may show halfway through a call. The static functions at
 * the end read the language lists and the current locale from the environment.
 */
#include "Locale/Localizer.h"

#include "Base/Defaults.h"
#include "Base/Files.h"
#include "Base/Resources.h"
#include "Base/VelmoLog.h"

#include <unicode/uloc.h>

namespace velmo {

namespace {

// "de_DE.UTF-8@euro" -> "de_DE"; "C", "POSIX" and their codeset forms are no locale.
std::string posixLocaleName(std::string_view value) {
    // Cutting before comparing lets "C.UTF-8" count as "C".
    std::string name(value.substr(0, value.find_first_of(".@")));
    if (name == "C" || name == "POSIX") return {};
    return name;
}

// "pt_BR.UTF-8" becomes "pt-BR"; "C" becomes empty, which appendUnique then drops.
std::string languageTag(std::string_view value) {
    std::string tag = posixLocaleName(value);
    for (char& c : tag) {
        if (c == '_') c = '-';
    }
    return tag;
}

// The first occurrence keeps its place, so the list stays in order of preference.
void appendUnique(std::vector<std::string>& list, std::string item) {
    if (item.empty()) return;
    for (const auto& existing : list) {
        if (existing == item) return;
    }
    list.push_back(std::move(item));
}

// "de_DE" gives "DE"; an ID without a region gives an empty string.
std::string regionOf(const std::string& localeID) {
    if (localeID.empty()) return {};
    char buffer[ULOC_COUNTRY_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = uloc_getCountry(localeID.c_str(), buffer, sizeof buffer, &status);
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING || length <= 0) return {};
    return std::string(buffer, static_cast<std::size_t>(length));
}

} // namespace

// The initialisers rely on the member order: globalLanguages_ copies the member systemLanguages_,
// already set by then, because the parameter of nearly the same name has been moved from. The
// observer is registered last, so its callback finds the other members built.
Localizer::Localizer(AppLanguage choice, std::optional<std::filesystem::path> resources,
                     LanguageList systemLanguages, LanguageList globalLanguages, VelmoLog* log)
    : storedChoice_(choice), resources_(std::move(resources)), systemLanguages_(std::move(systemLanguages)),
      globalLanguages_(globalLanguages ? std::move(globalLanguages) : systemLanguages_), log_(log),
      localeObserver_(NotificationCenter::shared().addObserver(currentLocaleDidChangeNotification,
                                                               [this] { invalidateSystemLanguage(); })) {}

Localizer::~Localizer() = default;

Localizer& Localizer::shared() {
    // Initialised once, even when threads race for the first call. The environment and the stored
    // default are read only then; afterwards the choice changes through setChoice alone.
    static Localizer instance(
        choiceAtStart(Environment::variables(), Environment::processName(), FileDefaults::standard()),
        resourceBundle(), [] { return osLanguages(); }, [] { return globalDomainLanguages(); });
    return instance;
}

Localizer& Localizer::logging() {
    // With the choice fixed to English, language() returns before it would ask the list.
    static Localizer instance(AppLanguage::en, resourceBundle(),
                              [] { return std::vector<std::string>{"en"}; });
    return instance;
}

AppLanguage Localizer::choiceAtStart(const Environment::Variables& environment, std::string_view processName,
                                     const DefaultsStore& defaults) {
    // An unknown code is passed over rather than treated as an error. Because this comes first,
    // VELMO_LANGUAGE=de wins even under a test runner.
    if (auto variable = environment.find("VELMO_LANGUAGE"); variable != environment.end()) {
        if (auto language = appLanguageFromRaw(variable->second)) return *language;
    }
    if (VelmoLog::isTestRunner(environment, processName)) return AppLanguage::ko;
    if (auto stored = defaults.stringValue("zub.appLanguage")) {
        if (auto language = appLanguageFromRaw(*stored)) return *language;
    }
    return AppLanguage::system;
}

AppLanguage Localizer::choice() const {
    MutexLock guard(lock_);
    return storedChoice_;
}

void Localizer::setChoice(AppLanguage choice) {
    MutexLock guard(lock_);
    storedChoice_ = choice;
    // Without this, going back to `system` could bring back a language resolved earlier from an
    // older list.
    cachedSystemLanguage_.reset();
}

void Localizer::invalidateSystemLanguage() {
    MutexLock guard(lock_);
    cachedSystemLanguage_.reset();
}

AppLanguage Localizer::language() {
    {
        MutexLock guard(lock_);
        if (storedChoice_ != AppLanguage::system) return storedChoice_;
        if (cachedSystemLanguage_) return *cachedSystemLanguage_;
    }
    // The list is asked for outside the lock: it may be slow or call back into us.
    AppLanguage resolved =
        AppLanguages::resolve(systemLanguages_ ? systemLanguages_() : std::vector<std::string>{});
    MutexLock guard(lock_);
    // The choice may have become a fixed language while the lock was free; then the result is
    // returned to this caller but not cached. Two threads may both resolve here, which costs only
    // repeated work.
    if (storedChoice_ == AppLanguage::system) cachedSystemLanguage_ = resolved;
    return resolved;
}

std::string Localizer::locale() {
    AppLanguage stored = choice();
    std::string current = currentLocaleIdentifier();
    if (stored == AppLanguage::system) return current;
    std::string identifier(rawValue(language()));
    // The language follows the choice but the region follows the environment: German under
    // LANG=en_US.UTF-8 gives "de_US".
    if (auto region = regionOf(current); !region.empty()) identifier += "_" + region;
    return identifier;
}

// The returned shared pointer lets callers search the entries after the lock is released; the
// entries are const and never change once stored. The lock is held while the file is read, so a
// second thread waits instead of parsing it again.
Localizer::Table Localizer::table(AppLanguage language) {
    MutexLock guard(lock_);
    if (auto found = bundles_.find(language); found != bundles_.end()) return found->second;
    if (!resources_) return nullptr;
    std::filesystem::path folder = *resources_ / (std::string(rawValue(language)) + ".lproj");
    std::error_code error;
    // A missing folder is not remembered: it is looked for again at the next lookup.
    if (!std::filesystem::is_directory(folder, error)) return nullptr;
    // Unlike a missing folder, an unreadable file is remembered, as an empty table, and is not
    // tried again by this localiser.
    auto bytes = Files::readAll(folder / "Localizable.strings");
    auto entries = std::make_shared<const StringsTable::Entries>(bytes ? StringsTable::parse(*bytes)
                                                                       : StringsTable::Entries{});
    bundles_.emplace(language, entries);
    return entries;
}

std::optional<std::string> Localizer::lookup(std::string_view key, AppLanguage language) {
    Table entries = table(language);
    if (!entries) return std::nullopt;
    auto found = entries->find(key);
    if (found == entries->end()) return std::nullopt;
    return found->second;
}

std::string Localizer::string(std::string_view key) {
    AppLanguage interface = language();
    if (auto text = lookup(key, interface)) return *text;
    // With English as the interface language, a second lookup would only search the same table
    // again.
    if (interface != AppLanguage::en) {
        if (auto text = lookup(key, AppLanguage::en)) return *text;
    }
    reportMissing(key);
    return std::string(key);
}

std::optional<std::string> Localizer::stringIfPresent(std::string_view key) {
    AppLanguage interface = language();
    if (auto text = lookup(key, interface)) return text;
    if (interface != AppLanguage::en) return lookup(key, AppLanguage::en);
    return std::nullopt;
}

std::optional<std::string> Localizer::string(std::string_view key, AppLanguage language) {
    // `this->` is needed because the parameter hides the method.
    return lookup(key, language == AppLanguage::system ? this->language() : language);
}

std::string Localizer::format(std::string_view key, const std::vector<FormatArg>& args) {
    // A key without any text becomes the format string itself.
    return Format::format(string(key), args, locale());
}

std::vector<std::string> Localizer::extensionLanguages() {
    // The system list is passed on as it stands, without adding "en" or removing duplicates.
    if (choice() == AppLanguage::system)
        return systemLanguages_ ? systemLanguages_() : std::vector<std::string>{};
    std::vector<std::string> result;
    // With Korean chosen and a global list of {"de-DE", "en"}, the result is {"ko", "de-DE",
    // "en"}: the closing "en" is already there.
    appendUnique(result, std::string(rawValue(language())));
    if (globalLanguages_) {
        for (auto& identifier : globalLanguages_())
            appendUnique(result, std::move(identifier));
    }
    appendUnique(result, "en");
    return result;
}

void Localizer::reportMissing(std::string_view key) {
    {
        MutexLock guard(lock_);
        // The insertion reports whether the key was new, so test and mark are one step under the
        // lock and racing threads log a key once.
        if (!reportedMissing_.emplace(key).second) return;
    }
    // The log is written outside our lock.
    (log_ ? *log_ : VelmoLog::shared()).write("지역화 키 없음: " + std::string(key), "L10n");
}

std::optional<std::filesystem::path> Localizer::resourceBundle() {
    return Resources::coreBundle();
}

std::vector<std::string> Localizer::globalDomainLanguages() {
    std::vector<std::string> result;
    if (auto list = Environment::value("LANGUAGE")) {
        // With LANGUAGE=de:en_US and LANG=de_DE.UTF-8 the result is {"de", "en-US", "de-DE"}.
        // Empty parts, as from a doubled colon, are dropped by appendUnique.
        std::string_view rest = *list;
        while (!rest.empty()) {
            auto colon = rest.find(':');
            appendUnique(result, languageTag(rest.substr(0, colon)));
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        }
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (auto value = Environment::value(name)) appendUnique(result, languageTag(*value));
    }
    return result;
}

std::vector<std::string> Localizer::osLanguages() {
    return globalDomainLanguages();
}

std::vector<std::string> Localizer::osLanguages(bool overrideWritten, const std::vector<std::string>& global,
                                                const std::vector<std::string>& current) {
    return overrideWritten && !global.empty() ? global : current;
}

std::string Localizer::currentLocaleIdentifier() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        // The first variable that is not empty decides, even if it says "C": LC_ALL=C with
        // LANG=de_DE gives an empty identifier, whereas globalDomainLanguages would still go on to
        // LANG.
        if (auto value = Environment::value(name); value && !value->empty()) return posixLocaleName(*value);
    }
    return {};
}

} // namespace velmo
