/*
 * Cuts the raw body of a streamed answer into lines and gathers the answer's text from the JSON
 * events in them. `feed` takes the pieces in arrival order, `line` judges one line at a time, and
 * `finish` passes on what is left in partial_ at the end. The state in progress_ sticks: once it
 * leaves `more`, later calls read nothing and give the same result.
 */
#include "Assistant/ChatGPTEventReader.h"

#include "Base/JSON.h"

namespace velmo {

namespace {

std::string_view trimmedSpacesAndTabs(std::string_view text) {
    auto start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos) return {};
    auto end = text.find_last_not_of(" \t");
    return text.substr(start, end - start + 1);
}

} // namespace

ChatGPTEventReader::Progress ChatGPTEventReader::feed(std::string_view bytes) {
    while (progress_ == Progress::more && !bytes.empty()) {
        if (afterCR_) {
            afterCR_ = false;
            if (bytes.front() == '\n') {
                bytes.remove_prefix(1);
                continue;
            }
        }
        auto end = bytes.find_first_of("\r\n");
        if (end == std::string_view::npos) {
            // partial_ never exceeds the bound, so this subtraction cannot wrap. With 4194300
            // bytes held, four more without a break are kept and five fail.
            if (bytes.size() > maxLineBytes - partial_.size()) return progress_ = Progress::failed;
            partial_.append(bytes);
            break;
        }
        if (end > maxLineBytes - partial_.size()) return progress_ = Progress::failed;
        afterCR_ = bytes[end] == '\r';
        // A line that lies whole in one piece is read in place; only a line split between pieces
        // is copied together in partial_.
        if (partial_.empty()) {
            progress_ = line(bytes.substr(0, end));
        } else {
            partial_.append(bytes.substr(0, end));
            progress_ = line(partial_);
            partial_.clear();
        }
        bytes.remove_prefix(end + 1);
    }
    return progress_;
}

ChatGPTEventReader::Progress ChatGPTEventReader::finish() {
    if (progress_ == Progress::more && !partial_.empty()) {
        progress_ = line(partial_);
        partial_.clear();
    }
    return progress_;
}

ChatGPTEventReader::Progress ChatGPTEventReader::line(std::string_view line) {
    static constexpr std::string_view prefix = "data:";
    // Other fields and blank lines are passed over. Each data line has to hold a whole JSON event,
    // as lines are not joined.
    if (line.substr(0, prefix.size()) != prefix) return Progress::more;
    auto payload = trimmedSpacesAndTabs(line.substr(prefix.size()));
    if (payload.empty()) return Progress::more;
    if (payload == "[DONE]") return Progress::done;
    auto event = JSON::read(payload);
    // An event that is not a JSON object with a string type is skipped and does not end the
    // answer.
    if (!event || !event->objectPayload()) return Progress::more;
    auto typeMember = event->member("type");
    auto type = typeMember ? typeMember->stringPayload() : nullptr;
    if (!type) return Progress::more;
    if (*type == "response.output_text.delta") {
        auto delta = event->member("delta");
        if (auto text = delta ? delta->stringPayload() : nullptr) {
            if (text->size() > maxAnswerBytes - text_.size()) return Progress::failed;
            text_ += *text;
        }
        return Progress::more;
    }
    if (*type == "response.completed") return Progress::done;
    if (*type == "response.failed" || *type == "error") return Progress::failed;
    return Progress::more;
}

} // namespace velmo
