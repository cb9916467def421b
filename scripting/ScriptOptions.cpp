// The script option block: its reader, the options' texts, their registry
// form, their binding to script variables, and file-dialog filters.
#include "scripting/ScriptOptions.h"

#include "kernel/Init.h"
#include "kernel/Reader.h"
#include "kernel/Symbol.h"
#include "platform/Errors.h"
#include "platform/Format.h"
#include "platform/Prompt.h"
#include "platform/Registry.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace qm {

namespace {

// Unlike IsSpaceOrTab, it also takes line ends, so blank lines between option lines are skipped.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool IsSpaceOrTab(char c) {
    return c == ' ' || c == '\t';
}
bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}

// Whether the value holds a "|" that is not part of a "||" pair.
bool HasSingleBar(const std::string& value) {
    // A "||" pair is stepped over as a whole: "a||b|c" skips the pair at 1 and finds the bar at 4,
    // so it is true; "a||b" is false.
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '|')
            continue;
        if (i + 1 < value.size() && value[i + 1] == '|') {
            ++i;
            continue;
        }
        return true;
    }
    return false;
}

// Takes the rest of the line from at, up to stop (or the line end), keeping at
// most limit characters; the position moves past what was taken and skipped.
std::string TakeUntil(std::string_view block, size_t& at, size_t limit, char stop) {
    // Characters past limit are still consumed, so at ends on stop or the line end even when the
    // text is longer than limit.
    std::string text;
    while (at < block.size() && !IsLineEnd(block[at]) && block[at] != stop) {
        if (text.size() < limit)
            text += block[at];
        ++at;
    }
    return text;
}

void SkipLine(std::string_view block, size_t& at) {
    while (at < block.size() && !IsLineEnd(block[at]))
        ++at;
}

void SkipSpacesAndTabs(std::string_view block, size_t& at) {
    while (at < block.size() && IsSpaceOrTab(block[at]))
        ++at;
}

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// size counts a terminator as a C buffer would: size 257 keeps at most 256 characters, and size 0
// gives an empty text.
std::string Limited(std::string text, size_t size) {
    if (size == 0)
        return {};
    if (text.size() > size - 1)
        text.resize(size - 1);
    return text;
}

// Reads a decimal field of the stored form up to the next ':'; false when
// there is no ':' after it.
bool TakeField(const std::string& text, size_t& at, long& value) {
    // strtol reads a field that is not a number as 0; "1:0:1:x" read from 0 gives 1 and leaves at
    // on the 0.
    const size_t colon = text.find(':', at);
    if (colon == std::string::npos)
        return false;
    value = std::strtol(text.substr(at, colon - at).c_str(), nullptr, 10);
    at = colon + 1;
    return true;
}

// "$" and the text without white space: the registry value name and the
// script variable of an option.
std::string DollarName(std::string_view text) {
    // "Out Dir" gives "$OutDir".
    std::string name(1, '$');
    for (char c : text)
        if (std::isspace(static_cast<unsigned char>(c)) == 0)
            name += c;
    return name;
}

} // namespace

ScriptOption::ScriptOption(std::string name, bool checked)
    : kind(OptionFlag), name(std::move(name)), checked(checked ? 1 : 0) {}

ScriptOption::ScriptOption(std::string name, std::string value)
    : kind(OptionText), name(std::move(name)), value(std::move(value)) {}

// A "||" pair gives one "|"; with escapes, "^" and the next character become kest::escapechar of
// that character, and a "^" at the very end is kept as it is.
std::string ScriptOption::GetText(bool escapes, size_t size) const {
    std::string text;
    for (size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        if (c == '|' && i + 1 < value.size() && value[i + 1] == '|') {
            ++i;
        } else if (escapes && c == '^' && i + 1 < value.size()) {
            c = kest::escapechar(value[++i]);
        }
        text += c;
    }
    return Limited(std::move(text), size);
}

// Choices are split at single bars and a pair stands for a "|" inside a choice: "a|b||c|d" with
// index 1 gives "b|c"; an index past the last choice gives an empty text.
std::string ScriptOption::GetChoice(int index, size_t size) const {
    int current = 0;
    std::string text;
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '|' && i + 1 < value.size() && value[i + 1] == '|') {
            ++i;
            if (current == index)
                text += '|';
            continue;
        }
        if (c == '|') {
            if (current == index)
                break;
            ++current;
            continue;
        }
        if (current == index)
            text += c;
    }
    return current == index ? Limited(std::move(text), size) : std::string();
}

// A limit of 257 keeps 256 characters of the value; a flag shows its name only.
std::string ScriptOption::Format() const {
    switch (kind) {
    case OptionText:
        return name + "=" + GetText(false, 257);
    case OptionChoice:
        return name + "=" + GetChoice(choice, 257);
    default:
        return name;
    }
}

// The block is a run of lines that begin with ";" after blanks: ";$name=value" adds an option,
// ";?text" describes the last one, and other ";" lines are skipped.
void ParseScriptOptions(std::string_view block, ScriptOptionList& list) {
    if (block.size() > kOptionBlockLimit)
        block = block.substr(0, kOptionBlockLimit);
    size_t at = 0;
    for (;;) {
        while (at < block.size() && IsBlank(block[at]))
            ++at;
        // The first line that does not begin with ";" ends the options.
        if (at >= block.size() || block[at] != ';')
            return;
        ++at;
        // A ";" that ends the block gives no marker, and its line is only skipped.
        const char marker = at < block.size() ? block[at] : '\0';
        if (marker == '$') {
            ++at;
            SkipSpacesAndTabs(block, at);
            ScriptOption option;
            option.name = TakeUntil(block, at, kOptionNameLimit, '=');
            // A name without "=" keeps the default kind and an empty value.
            if (at < block.size() && block[at] == '=') {
                ++at;
                SkipSpacesAndTabs(block, at);
                option.value = TakeUntil(block, at, kOptionValueLimit, '\n');
                // "a|b" makes a choice option, while "a||b" stays text.
                option.kind = HasSingleBar(option.value) ? OptionChoice : OptionText;
            }
            list.push_back(std::move(option));
        } else if (marker == '?') {
            ++at;
            SkipSpacesAndTabs(block, at);
            std::string description = TakeUntil(block, at, kOptionNameLimit, '\n');
            // A description before any option is dropped.
            if (!list.empty())
                list.back().description = std::move(description);
        }
        SkipLine(block, at);
    }
}

void ReadScriptOptions(const std::string& path, ScriptOptionList& list) {
    // Cleared first, so an unreadable file leaves no options.
    list.clear();
    // Opened without waiting: a pipe gives a read error, not a hang.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        MessageBox("Cannot read from script file", PromptIcon::Exclamation);
        return;
    }
    std::string block(kOptionBlockLimit, '\0');
    size_t got = 0;
    int error = 0;
    while (got < block.size()) {
        const ssize_t n = ::read(fd, block.data() + got, block.size() - got);
        // A read broken by a signal is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error = errno;
        // Zero is the end of the file, and an error ends the reading too.
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    // What was read before an error is still parsed; the error is reported after.
    block.resize(got);
    ParseScriptOptions(block, list);
    if (error != 0) {
        std::string text = std::strerror(error);
        if (text.size() > 255)
            text.resize(255);
        MessageBox("Error while reading script options: " + text, PromptIcon::Exclamation);
    }
}

std::string StripWhitespace(std::string_view text) {
    std::string result;
    for (char c : text)
        if (std::isspace(static_cast<unsigned char>(c)) == 0)
            result += c;
    return result;
}

// Each option is stored under DollarName of its section and name as "kind:choice:checked:value",
// for example "1:0:1:abc"; writing returns what Flush returns, while reading always returns true.
bool PersistScriptOptions(const std::string& keyPath, ScriptOptionList& list, bool write) {
    Registry registry(RegistryRoot::CurrentUser);
    if (write) {
        registry.CreateKey(keyPath);
        for (const ScriptOption& option : list)
            registry.SetValue(keyPath, DollarName(option.section + option.name),
                              qm::Format("%d:%d:%d:%s", option.kind, option.choice, option.checked,
                                         option.value.c_str()));
        return registry.Flush();
    }
    for (ScriptOption& option : list) {
        const std::optional<std::string> stored =
            registry.GetValue(keyPath, DollarName(option.section + option.name));
        if (!stored || stored->empty())
            continue;
        size_t at = 0;
        long kind = 0;
        long choice = 0;
        long checked = 0;
        // A stored value of another kind is ignored, so an option whose kind changed in the script
        // keeps its own default.
        if (!TakeField(*stored, at, kind) || kind != option.kind)
            continue;
        if (!TakeField(*stored, at, choice) || !TakeField(*stored, at, checked))
            continue;
        const std::string value = stored->substr(at);
        option.checked = checked != 0 ? 1 : 0;
        // A text takes the stored value; a choice takes the stored index only when its list of
        // choices is the stored one, and an index outside 0 to INT16_MAX becomes 0.
        if (option.kind == OptionText)
            option.value = value;
        else if (option.kind == OptionChoice && option.value == value)
            option.choice = static_cast<int16_t>(choice < 0 || choice > INT16_MAX ? 0 : choice);
    }
    return true;
}

// A flag binds to t or nil; an unchecked text or choice binds to nil; a checked text is bound with
// its escapes applied, and a checked choice to its selected choice.
void BindScriptOptions(const ScriptOptionList& list) {
    using namespace kest;
    for (const ScriptOption& option : list) {
        Symbol* variable = intern(DollarName(option.name).c_str());
        Cell* value = nil;
        if (option.kind == OptionFlag) {
            value = option.checked != 0 ? KernelSyms.t : nil;
        } else if (option.checked != 0 && option.kind == OptionText) {
            const std::string text = option.GetText(true);
            value = mkstr(text.c_str(), text.size());
        } else if (option.checked != 0) {
            std::string text = option.GetChoice(option.choice);
            // When the selected choice is empty, as for an index past the last choice, the whole
            // value is bound.
            if (text.empty() && !option.value.empty())
                text = option.value;
            value = mkstr(text.c_str(), text.size());
        }
        // A name that is a constant of the kernel is left alone.
        if (variable->kind() == KSystem || variable->kind() == KMarker)
            continue;
        // The symbol is passed to writebarrier before its kind and value are changed.
        writebarrier(variable);
        variable->kind() = KVariable;
        variable->value() = value;
    }
}

ScriptOption* FindScriptOption(ScriptOptionList& list, std::string& name) {
    // name is rewritten in place to its stripped form, and the match ignores case and white space:
    // "out dir" finds "OutDir".
    name = StripWhitespace(name);
    for (ScriptOption& option : list)
        if (EqualIgnoringCase(StripWhitespace(option.name), name))
            return &option;
    return nullptr;
}

// Letter runs become extensions: "C" with "c, h" gives "C Files (.c;.h)|*.c;*.h||", or "*.c;*.h"
// alone when patternOnly.
std::string MakeFileFilter(const std::string& name, const std::string& extensions,
                           bool patternOnly) {
    std::vector<std::string> runs;
    std::string run;
    // The loop runs one past the end with a "\0" so the last run is flushed.
    for (size_t i = 0; i <= extensions.size(); ++i) {
        const char c = i < extensions.size() ? extensions[i] : '\0';
        // Any character that is not a letter, a digit too, ends a run, and letters past 64 in a
        // run are dropped.
        if (std::isalpha(static_cast<unsigned char>(c)) != 0) {
            if (run.size() < 64)
                run += c;
            continue;
        }
        if (!run.empty())
            runs.push_back(run);
        run.clear();
    }
    std::string label = name + " Files ";
    std::string pattern;
    for (size_t i = 0; i < runs.size(); ++i) {
        label += (i == 0 ? "(." : ";.") + runs[i];
        pattern += (i == 0 ? "*." : ";*.") + runs[i];
    }
    if (patternOnly)
        return pattern;
    return label + ")|" + pattern + "||";
}

} // namespace qm
