// Reading an extension configuration: the same realistic configuration as YAML and as JSON, read
// with ConfigParser and with the bare library underneath (libyaml's event loop doing nothing with
// the events; nlohmann::json::parse), so the cost of composing, typing and canonicalising shows
// as the ratio between the two.

#include "Extension/ConfigParser.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <string>
#include <yaml.h>

using namespace velmo;

namespace {

// Parses one configuration in two notations with four benchmarks in two pairs; within a pair,
// ConfigParser and the bare library read the same text. Parsing starts anew in every iteration and
// the result is dropped. A failed parse marks the run as an error, so a quick refusal does not
// pass for a fast parse. Rates are per byte of input and the two texts differ in length, so across
// formats compare times instead.
const std::string yamlConfig = R"(# A typical extension
Name: Web Tools
Identifier: com.example.webtools
Version: 2.4.1
Author: Example Maker
DurAdor Version: 3.2
Required Apps: [com.apple.Safari, org.mozilla.firefox]
Localized Name:
  en: Web Tools
  ko: 웹 도구
  de: Web-Werkzeuge
  zh-Hans: 网页工具
Icon: symbol:globe
Options:
  - Identifier: engine
    Label: {en: Search engine, ko: 검색 엔진}
    Type: multiple
    Values: [google, duckduckgo, bing]
    Default Value: duckduckgo
  - Identifier: new_tab
    Label: Open in a new tab
    Type: boolean
    Default Value: true
  - Identifier: max_length
    Type: string
    Default Value: 200
Action Defaults: &defaults
  Capture HTML: false
  Icon Color: "#336699"
  Stay Visible: no
Actions:
  - <<: *defaults
    Title: {en: Search, ko: 검색}
    URL: "https://duckduckgo.com/?q={text}"
    Regex: '^\S.{0,199}$'
    Key Combo: {keycode: 0x24, modifiers: [cmd, shift]}
  - <<: *defaults
    Title: Open Link
    Requirements: [url, "!cut"]
    Shell Script: |
      open "$SELECTED_TEXT"
    Interpreter: zsh
  - Title: Word Count
    JavaScript: |
      const words = input.text.split(/\s+/);
      return words.length + " words";
    After: show-result
    Stay Visible: true
    Excluded Apps: [com.apple.Terminal]
  - Title: Uppercase
    Key Combo: "cmd shift u"
    Blocked Apps: []
    Before: cut
    After: paste-result
    Preserve Image Color: 1.0
)";

// Keep the content equal to the YAML text when editing either. The merged defaults are written out
// in the first two actions, key code 0x24 is 36, no becomes false, and the block scripts end in an
// escaped newline. Backslashes pass through the raw string untouched, so a double one is a JSON
// escape. A closing parenthesis directly followed by a double quote would end the literal.
const std::string jsonConfig = R"({
  "Name": "Web Tools",
  "Identifier": "com.example.webtools",
  "Version": "2.4.1",
  "Author": "Example Maker",
  "DurAdor Version": 3.2,
  "Required Apps": ["com.apple.Safari", "org.mozilla.firefox"],
  "Localized Name": {"en": "Web Tools", "ko": "웹 도구", "de": "Web-Werkzeuge", "zh-Hans": "网页工具"},
  "Icon": "symbol:globe",
  "Options": [
    {"Identifier": "engine", "Label": {"en": "Search engine", "ko": "검색 엔진"}, "Type": "multiple",
     "Values": ["google", "duckduckgo", "bing"], "Default Value": "duckduckgo"},
    {"Identifier": "new_tab", "Label": "Open in a new tab", "Type": "boolean", "Default Value": true},
    {"Identifier": "max_length", "Type": "string", "Default Value": 200}
  ],
  "Actions": [
    {"Title": {"en": "Search", "ko": "검색"}, "URL": "https://duckduckgo.com/?q={text}",
     "Regex": "^\\S.{0,199}$", "Key Combo": {"keycode": 36, "modifiers": ["cmd", "shift"]},
     "Capture HTML": false, "Icon Color": "#336699", "Stay Visible": false},
    {"Title": "Open Link", "Requirements": ["url", "!cut"], "Shell Script": "open \"$SELECTED_TEXT\"\n",
     "Interpreter": "zsh", "Capture HTML": false, "Icon Color": "#336699", "Stay Visible": false},
    {"Title": "Word Count",
     "JavaScript": "const words = input.text.split(/\\s+/);\nreturn words.length + \" words\";\n",
     "After": "show-result", "Stay Visible": true, "Excluded Apps": ["com.apple.Terminal"]},
    {"Title": "Uppercase", "Key Combo": "cmd shift u", "Blocked Apps": [], "Before": "cut",
     "After": "paste-result", "Preserve Image Color": 1.0}
  ]
}
)";

void ConfigParserYAML(benchmark::State& state) {
    for (auto _ : state) {
        auto parsed = ConfigParser::parse(yamlConfig, ConfigFormat::yaml);
        if (!parsed) state.SkipWithError("the YAML configuration did not parse");
        benchmark::DoNotOptimize(parsed);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * yamlConfig.size()));
}
BENCHMARK(ConfigParserYAML);

// Events sit below a composed document: libyaml reports *defaults as an alias event and << as an
// ordinary scalar, and leaves resolving the merge to whoever reads the events.
void ConfigBareLibYAMLEvents(benchmark::State& state) {
    for (auto _ : state) {
        yaml_parser_t parser;
        yaml_parser_initialize(&parser);
        // The parser keeps a pointer to the text and does not copy it; yamlConfig has namespace
        // scope and so outlives it.
        yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char*>(yamlConfig.data()),
                                     yamlConfig.size());
        yaml_event_t event;
        bool done = false;
        while (!done) {
            if (!yaml_parser_parse(&parser, &event)) {
                state.SkipWithError("libyaml refused the configuration");
                // A failed parse leaves no event to delete. The break ends the inner loop alone,
                // so yaml_parser_delete still runs.
                break;
            }
            // The type must be read before the delete, which zeroes the event. Read afterwards,
            // done would stay false and the loop would not end, since libyaml keeps returning
            // success after the end of the stream.
            done = event.type == YAML_STREAM_END_EVENT;
            yaml_event_delete(&event);
        }
        yaml_parser_delete(&parser);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * yamlConfig.size()));
}
BENCHMARK(ConfigBareLibYAMLEvents);

void ConfigParserJSON(benchmark::State& state) {
    for (auto _ : state) {
        auto parsed = ConfigParser::parse(jsonConfig, ConfigFormat::json);
        if (!parsed) state.SkipWithError("the JSON configuration did not parse");
        benchmark::DoNotOptimize(parsed);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * jsonConfig.size()));
}
BENCHMARK(ConfigParserJSON);

void ConfigBareNlohmannJSON(benchmark::State& state) {
    for (auto _ : state) {
        // With no callback and exceptions off, a syntax error yields a discarded value instead of
        // a throw. Unlike the event loop above, this builds a whole document tree, so the JSON
        // pair shows the work beyond a tree and the YAML pair the work beyond events.
        auto parsed = nlohmann::json::parse(jsonConfig, nullptr, false);
        if (parsed.is_discarded()) state.SkipWithError("nlohmann refused the configuration");
        benchmark::DoNotOptimize(parsed);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * jsonConfig.size()));
}
BENCHMARK(ConfigBareNlohmannJSON);

} // namespace
