#include "Velmo/Shell/InstallOpener.h"

#include "Base/Encoding.h"
#include "Base/Text.h"
#include "Base/URL.h"
#include "Library/InstallLink.h"
#include "Locale/L10n.h"
#include "VelmoLogic/Controller/AppController.h"

#include <algorithm>

namespace velmo {

namespace fs = std::filesystem;

namespace {

std::optional<const StoreEntry*> entryFor(const StoreLoad& load, const std::string& code) {
    if (!load.index) return std::nullopt;
    for (const auto& entry : load.index->entries)
        if (entry.shortcode == code) return &entry;
    return std::nullopt;
}

// A "file://" URL of this machine as its path; anything else is taken as a path already.
fs::path filePath(const std::string& url) {
    constexpr std::string_view prefix = "file://";
    if (url.size() <= prefix.size() || Text::asciiLowercased(url.substr(0, prefix.size())) != prefix)
        return url;
    std::string rest = url.substr(prefix.size());
    if (rest.compare(0, 9, "localhost") == 0) rest.erase(0, 9);
    return Encoding::percentDecoded(rest).value_or(rest);
}

} // namespace

InstallOpener::InstallOpener(InstallOpenerEnvironment environment)
    : env_(std::move(environment)), life_(std::make_shared<Life>(Life{this})) {}

InstallOpener::~InstallOpener() {
    life_->opener = nullptr;
}

void InstallOpener::alert(const std::string& title, const std::string& message) {
    env_.alerts.present(title, message);
}

void InstallOpener::openURLs(const std::vector<std::string>& urls) {
    std::vector<fs::path> files;
    for (const auto& url : urls) {
        const auto scheme = URLText::scheme(url);
        if (scheme && Text::asciiLowercased(*scheme) == InstallLink::scheme) {
            handleInstallLink(url);
        } else {
            files.push_back(filePath(url));
        }
    }
    if (files.empty()) return;
    AppController* controller = env_.controller ? env_.controller() : nullptr;
    if (!controller) return;
    if (auto message = controller->session().editGate().blockMessage()) {
        // The installer refuses each file with its own alert.
        env_.log.write("Finder로 연 파일 설치가 막혀 설치되지 않습니다(나중에 다시 여세요): " + *message,
                       "iCloud");
    }
    for (const auto& file : files)
        (void)controller->installs().installPackage(file, std::nullopt);
    if (env_.refreshSettingsModel) env_.refreshSettingsModel();
}

void InstallOpener::handleInstallLink(const std::string& url) {
    const auto code = InstallLink::shortcode(url);
    if (!code) {
        env_.log.write("설치 링크를 거부했습니다(형식이 올바르지 않음): " +
                           Text::graphemePrefix(url, loggedLinkLength),
                       "velmo://");
        alert(L10n::t("installLink.invalid.title"), L10n::t("installLink.invalid.message"));
        return;
    }
    if (busy_) return;
    busy_ = true;
    auto store = env_.makeStore ? env_.makeStore() : nullptr;
    if (!store) {
        finishLink();
        return;
    }
    std::weak_ptr<Life> weak = life_;
    TaskQueue& main = env_.main;
    env_.background.async([weak, &main, store, code = *code] {
        auto load = store->index(false, std::nullopt);
        // The cached catalogue may be older than the entry: one forced refresh, no more.
        if (!entryFor(load, code) && !load.error) load = store->index(true, std::nullopt);
        main.async([weak, store, code, load = std::move(load)] {
            auto life = weak.lock();
            if (life && life->opener) life->opener->lookedUp(code, store, load);
        });
    });
}

void InstallOpener::lookedUp(const std::string& code, std::shared_ptr<StoreService> store, StoreLoad load) {
    const auto found = entryFor(load, code);
    if (!found) {
        if (!load.index) {
            const std::string text = load.error ? load.error->description() : "";
            env_.log.write("설치 링크: 스토어 목록을 불러오지 못했습니다: " + text, code);
            alert(L10n::t("installLink.loadFailed.title"), L10n::f("installLink.loadFailed.message", {text}));
        } else {
            env_.log.write("설치 링크: 목록에 없는 shortcode", code);
            alert(L10n::t("installLink.unknown.title"), L10n::f("installLink.unknown.message", {code}));
        }
        finishLink();
        return;
    }
    const StoreEntry entry = **found;
    env_.log.write("설치 링크: " + entry.localizedName() + " 설치를 시작합니다(확인 창을 띄웁니다)", code);
    std::weak_ptr<Life> weak = life_;
    TaskQueue& main = env_.main;
    env_.background.async([weak, &main, store, code, entry, folder = env_.temporaryFolder] {
        auto download = store->downloadRefreshing(entry, folder);
        main.async([weak, code, entry, download = std::move(download)] {
            auto life = weak.lock();
            if (life && life->opener) life->opener->downloaded(code, entry, download);
        });
    });
}

void InstallOpener::downloaded(const std::string& code, const StoreEntry& entry,
                               Expected<StoreDownload, StoreDownloadError> download) {
    if (!download) {
        const std::string text = download.error().description();
        env_.log.write("설치 링크: 내려받기 실패: " + text, code);
        alert(L10n::t("alert.installFailed"), entry.localizedName() + ": " + text);
        finishLink();
        return;
    }
    if (AppController* controller = env_.controller ? env_.controller() : nullptr) {
        // The entry the download used, so the extension keeps its store origin.
        (void)controller->installs().installPackage(download->file, download->used);
    }
    if (env_.refreshSettingsModel) env_.refreshSettingsModel();
    std::error_code ignored;
    fs::remove_all(download->file.parent_path(), ignored);
    finishLink();
}

void InstallOpener::finishLink() {
    busy_ = false;
}

} // namespace velmo
