// Sending a made extension to the store's review queue and asking, at most once a day per pending
// submission, how its review went. Requests run on the background queue; their answers come back
// to the main queue and are applied while the flows still exist. No request URL is logged:
// a status request carries the submission's token in its query.

#include "Base/HTTPClient.h"
#include "VelmoLogic/Controller/MakerFlows.h"

namespace velmo {

namespace {

bool isSuccess(long status) {
    return status >= 200 && status <= 299;
}

} // namespace

void MakerFlows::sendStoreSubmissionTask(HTTPRequest request, const std::string& extensionID,
                                         StoreSubmission::Kind kind) {
    auto send = env_.services.sendSubmission;
    std::weak_ptr<Life> weak = life_;
    env_.background.async([weak, send, request = std::move(request), extensionID, kind, &main = env_.main] {
        auto reply = send ? send(request) : HTTPClient().fetch(request, maxSubmissionReply);
        main.async([weak, reply = std::move(reply), extensionID, kind] {
            auto life = weak.lock();
            if (!life || !life->flows) return;
            auto& flows = *life->flows;
            if (!reply) {
                flows.logLine("스토어 공유를 보내지 못했습니다(연결 실패)", extensionID);
                return;
            }
            auto submitted =
                isSuccess(reply->status) ? StoreSubmission::parseSubmitted(reply->body) : std::nullopt;
            if (!submitted) {
                flows.logLine("스토어 공유를 보내지 못했습니다(HTTP " + std::to_string(reply->status) + ")",
                              extensionID);
                return;
            }
            auto records = flows.loadStoreSubmissions();
            StoreSubmissionRecord record;
            record.id = submitted->id;
            record.token = submitted->token;
            record.kind = std::string(StoreSubmission::rawValue(kind));
            record.submittedAt = flows.env_.clock.now();
            records[extensionID] = std::move(record);
            flows.saveStoreSubmissions(records);
            flows.logLine("스토어 검토 대기열에 보냈습니다", extensionID);
            flows.state_.settingsChanged.notify();
        });
    });
}

bool MakerFlows::submissionNeedsStatusCheck(const StoreSubmissionRecord& record, Time::SystemTime now) {
    return record.needsCheck(now);
}

void MakerFlows::refreshStoreSubmissions() {
    const auto now = env_.clock.now();
    std::vector<std::pair<std::string, StoreSubmissionRecord>> due;
    for (auto& [extensionID, record] : loadStoreSubmissions())
        if (submissionNeedsStatusCheck(record, now)) due.emplace_back(extensionID, record);
    if (due.empty() || submissionsRefreshing_) return;
    auto base = accountServer();
    // Without an account server nothing can be asked; the records stay due.
    if (!base) return;
    submissionsRefreshing_ = true;
    storeSubmissionStatusTask(std::move(due), std::move(*base), accountToken(), now);
}

void MakerFlows::storeSubmissionStatusTask(std::vector<std::pair<std::string, StoreSubmissionRecord>> due,
                                           std::string base, std::optional<std::string> bearer,
                                           Time::SystemTime started) {
    // One record after another: each check is sent, its answer applied to the record as stored
    // then, and the whole collection written back before the next one goes out.
    struct Pass {
        std::vector<std::pair<std::string, StoreSubmissionRecord>> due;
        std::size_t next = 0;
        bool sent = false;
    };
    auto pass = std::make_shared<Pass>(Pass{std::move(due)});
    auto step = std::make_shared<std::function<void()>>();
    std::weak_ptr<Life> weak = life_;
    auto send = env_.services.sendSubmission;
    std::weak_ptr<std::function<void()>> weakStep = step;
    *step = [weak, weakStep, pass, send, base, bearer, started] {
        auto life = weak.lock();
        if (!life || !life->flows) return;
        auto& flows = *life->flows;
        auto keep = weakStep.lock();
        while (pass->next < pass->due.size()) {
            const auto& due = pass->due[pass->next++];
            const std::string extensionID = due.first;
            const auto& record = due.second;
            auto request = StoreSubmission::statusRequest(base, record.id, record.token,
                                                          record.token ? std::nullopt : bearer);
            auto stored = flows.loadStoreSubmissions();
            if (stored.find(extensionID) == stored.end()) continue;
            pass->sent = true;
            flows.env_.background.async([weak, keep, pass, send, request = std::move(request), extensionID,
                                         started, &main = flows.env_.main] {
                auto reply = send ? send(request) : HTTPClient().fetch(request, maxSubmissionReply);
                main.async([weak, keep, reply = std::move(reply), extensionID, started] {
                    auto life = weak.lock();
                    if (!life || !life->flows) return;
                    auto& flows = *life->flows;
                    auto stored = flows.loadStoreSubmissions();
                    auto found = stored.find(extensionID);
                    if (found != stored.end()) {
                        found->second.checkedAt = started;
                        auto status = reply && isSuccess(reply->status)
                                          ? StoreSubmission::parseStatus(reply->body)
                                          : std::nullopt;
                        if (status) {
                            found->second.status = status->status;
                            found->second.reason = status->reason;
                        } else {
                            flows.logLine("스토어 공유 상태를 확인하지 못했습니다", extensionID);
                        }
                        flows.saveStoreSubmissions(stored);
                    }
                    (*keep)();
                });
            });
            return;
        }
        if (pass->sent) flows.state_.settingsChanged.notify();
        flows.submissionsRefreshing_ = false;
    };
    (*step)();
}

} // namespace velmo
