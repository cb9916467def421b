// A text field that is empty in most records (a member's comment, default
// value or cardinality, a method's code): one pointer, null while the text is
// empty, so that an empty field costs 8 bytes instead of a whole std::string
// and a large project's hundreds of thousands of member records take half
// the memory. It reads as a const std::string& wherever one is expected;
// changing the text in place goes through Edit().
#pragma once

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace qm {

class SparseText {
  public:
    SparseText() noexcept = default;
    SparseText(const std::string& text) { Set(std::string_view(text)); }
    SparseText(std::string&& text) { Set(std::move(text)); }
    SparseText(const char* text) { Set(std::string_view(text != nullptr ? text : "")); }
    SparseText(std::string_view text) { Set(text); }
    SparseText(const SparseText& other) { Set(other.view()); }
    SparseText(SparseText&& other) noexcept = default;
    ~SparseText() = default;

    SparseText& operator=(const SparseText& other) {
        if (this != &other)
            Set(other.view());
        return *this;
    }
    SparseText& operator=(SparseText&& other) noexcept = default;
    SparseText& operator=(const std::string& text) {
        Set(std::string_view(text));
        return *this;
    }
    SparseText& operator=(std::string&& text) {
        Set(std::move(text));
        return *this;
    }
    SparseText& operator=(const char* text) {
        Set(std::string_view(text != nullptr ? text : ""));
        return *this;
    }
    SparseText& operator=(std::string_view text) {
        Set(text);
        return *this;
    }

    operator const std::string&() const { return str(); }
    const std::string& str() const { return text_ != nullptr ? *text_ : Empty(); }
    std::string_view view() const {
        return text_ != nullptr ? std::string_view(*text_) : std::string_view();
    }

    bool empty() const { return text_ == nullptr || text_->empty(); }
    // Whether the field has a block of its own (never while it is empty,
    // unless Edit() has just made one).
    bool HoldsText() const { return text_ != nullptr; }
    size_t size() const { return text_ != nullptr ? text_->size() : 0; }
    size_t length() const { return size(); }
    const char* c_str() const { return str().c_str(); }
    const char* data() const { return str().data(); }
    char operator[](size_t at) const { return str()[at]; }
    std::string::const_iterator begin() const { return str().begin(); }
    std::string::const_iterator end() const { return str().end(); }
    void clear() noexcept { text_.reset(); }

    // The text to change in place (made when the field was empty).
    std::string& Edit() {
        if (text_ == nullptr)
            text_ = std::make_unique<std::string>();
        return *text_;
    }

    SparseText& operator+=(std::string_view more) {
        if (!more.empty())
            Edit().append(more);
        return *this;
    }
    SparseText& operator+=(const std::string& more) { return *this += std::string_view(more); }
    SparseText& operator+=(const char* more) { return *this += std::string_view(more); }
    SparseText& operator+=(char more) {
        Edit().push_back(more);
        return *this;
    }

    friend bool operator==(const SparseText& a, const SparseText& b) {
        return a.view() == b.view();
    }
    friend bool operator==(const SparseText& a, const std::string& b) { return a.view() == b; }
    friend bool operator==(const SparseText& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(const SparseText& a, const char* b) { return a.view() == b; }
    friend auto operator<=>(const SparseText& a, const SparseText& b) {
        return a.view() <=> b.view();
    }

    friend std::string operator+(const SparseText& a, const SparseText& b) { return a + b.view(); }
    friend std::string operator+(const SparseText& a, std::string_view b) {
        std::string joined(a.view());
        joined += b;
        return joined;
    }
    friend std::string operator+(std::string_view a, const SparseText& b) {
        std::string joined(a);
        joined += b.view();
        return joined;
    }
    friend std::string operator+(const SparseText& a, const std::string& b) {
        return a + std::string_view(b);
    }
    friend std::string operator+(const std::string& a, const SparseText& b) {
        return std::string_view(a) + b;
    }
    friend std::string operator+(const SparseText& a, const char* b) {
        return a + std::string_view(b);
    }
    friend std::string operator+(const char* a, const SparseText& b) {
        return std::string_view(a) + b;
    }

    friend std::ostream& operator<<(std::ostream& out, const SparseText& text) {
        return out << text.view();
    }

  private:
    static const std::string& Empty() {
        static const std::string empty;
        return empty;
    }
    void Set(std::string_view text) {
        if (text.empty())
            text_.reset();
        else if (text_ != nullptr)
            text_->assign(text);
        else
            text_ = std::make_unique<std::string>(text);
    }
    void Set(std::string&& text) {
        if (text.empty())
            text_.reset();
        else if (text_ != nullptr)
            *text_ = std::move(text);
        else
            text_ = std::make_unique<std::string>(std::move(text));
    }

    std::unique_ptr<std::string> text_;
};

} // namespace qm
