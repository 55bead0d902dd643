#pragma once

#include <algorithm>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// A short text in each of the scripts the reader must take whole, as UTF-8,
// and the bytes a server that speaks only Windows-1252 receives for it: its
// own byte for each character the code page has, "?" for each other one.
struct ScriptSample {
    const char* name;
    std::string utf8;
    std::string windows1252;
};

inline void PrintTo(const ScriptSample& sample, std::ostream* out) {
    *out << sample.name;
}

inline const std::vector<ScriptSample>& ScriptSamples() {
    static const std::vector<ScriptSample> samples = {
        {"LatinWithAccents", "Zoë Ångström-Façade",
         "Zo\xEB \xC5ngstr\xF6m-Fa\xE7"
         "ade"},
        {"Greek", "Ελένη", "?????"},
        {"Cyrillic", "Наташа", "??????"},
        {"Arabic", "ليلى", "????"},
        {"Hebrew", "שרה", "???"},
        {"Chinese", "王芳", "??"},
        {"Japanese", "さくら", "???"},
        // Combining vowel signs and a virama: each is a character of its own.
        {"Devanagari", "प्रिया", "??????"},
        {"Thai", "สมหญิง", "??????"},
    };
    return samples;
}

// A name for a test instantiated over the samples.
struct ScriptSampleName {
    template <typename Info> std::string operator()(const Info& info) const {
        return info.param.name;
    }
};

// "%XX" to its byte; everything else ("+" too) as it is: what the server
// decodes a text argument or an X-Text header to.
inline std::string PercentDecoded(std::string_view value) {
    const auto hex = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '%' && i + 2 < value.size()) {
            out += static_cast<char>(hex(value[i + 1]) * 16 + hex(value[i + 2]));
            i += 2;
        } else {
            out += value[i];
        }
    }
    return out;
}

// The decoded value of a query argument of a request's target; empty when
// absent.
inline std::string DecodedArgument(std::string_view target, std::string_view name) {
    const std::size_t command = target.find('?');
    const std::size_t query =
        command == std::string_view::npos ? command : target.find('?', command + 1);
    if (query == std::string_view::npos) {
        return {};
    }
    std::string_view pairs = target.substr(query + 1);
    while (!pairs.empty()) {
        const std::size_t end = std::min(pairs.find('&'), pairs.size());
        const std::string_view pair = pairs.substr(0, end);
        if (pair.size() > name.size() && pair.starts_with(name) && pair[name.size()] == '=') {
            return PercentDecoded(pair.substr(name.size() + 1));
        }
        pairs.remove_prefix(std::min(end + 1, pairs.size()));
    }
    return {};
}

// An X-Text header's text as the server decodes it (what follows "N,").
inline std::string DecodedXText(std::string_view header) {
    return PercentDecoded(header.substr(header.find(',') + 1));
}
