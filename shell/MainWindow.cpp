#include "shell/MainWindow.h"

#include "shell/frames/CMainFrame.h"

#include "platform/Log.h"
#include "platform/Process.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

#include <string>
#include <vector>

namespace qm {

namespace {

// The window a message box belongs to: the active one, unless that window
// deletes itself when it closes (the splash screen, closed by its own timer
// while the box still waits), which would take the box with it, or is no
// longer shown. A window that has closed to be deleted no longer says so
// (Qt clears the attribute when it schedules the deletion) but is still the
// active window until the deletion comes: on a slow start the splash's time
// runs out before the question is asked, and the box went with the splash
// unanswered. Such windows give way to the window that owns them.
QWidget* OwnerOfBox(QWidget* window) {
    while (window != nullptr &&
           (window->testAttribute(Qt::WA_DeleteOnClose) || !window->isVisible())) {
        QWidget* owner = window->parentWidget();
        window = owner != nullptr ? owner->window() : nullptr;
    }
    return window;
}

// The longest line of a message box, in characters.
constexpr size_t kBoxLineWidth = 100;

// Message boxes of the windowed application.
class WindowPrompts : public PromptService {
  public:
    PromptAnswer Ask(const std::string& text, PromptIcon icon, PromptButtons buttons,
                     PromptAnswer defaultAnswer) override {
        // Once the program is asked to end, nobody is waited for: the
        // question goes to the log and takes its default answer.
        if (TerminationSignal() != 0) {
            Log().Append("prompt: " + text + "\n");
            return defaultAnswer;
        }
        // The box belongs to the window that asks, and when it closes that
        // window has the keyboard again, at the widget that had it: the
        // system does not always give it back (a question raised by a key in
        // the diagram left the diagram without the keyboard).
        const QPointer<QWidget> window = OwnerOfBox(QApplication::activeWindow());
        const QPointer<QWidget> focus = QApplication::focusWidget();
        // On the heap and watched: should its owner go all the same while
        // the box waits, the box goes with it and is not deleted twice.
        QPointer<QMessageBox> box = new QMessageBox(window);
        box->setWindowTitle("Quillmark");
        // No line wider than the screen, whatever a server or a script said.
        box->setText(QString::fromStdString(BreakLongLines(text, kBoxLineWidth)));
        switch (icon) {
        case PromptIcon::Stop:
            box->setIcon(QMessageBox::Critical);
            break;
        case PromptIcon::Exclamation:
            box->setIcon(QMessageBox::Warning);
            break;
        case PromptIcon::Question:
            box->setIcon(QMessageBox::Question);
            break;
        case PromptIcon::Information:
            box->setIcon(QMessageBox::Information);
            break;
        case PromptIcon::None:
            break;
        }
        std::vector<std::pair<QMessageBox::StandardButton, PromptAnswer>> map;
        switch (buttons) {
        case PromptButtons::Ok:
            map = {{QMessageBox::Ok, PromptAnswer::Ok}};
            break;
        case PromptButtons::OkCancel:
            map = {{QMessageBox::Ok, PromptAnswer::Ok},
                   {QMessageBox::Cancel, PromptAnswer::Cancel}};
            break;
        case PromptButtons::YesNo:
            map = {{QMessageBox::Yes, PromptAnswer::Yes}, {QMessageBox::No, PromptAnswer::No}};
            break;
        case PromptButtons::YesNoCancel:
            map = {{QMessageBox::Yes, PromptAnswer::Yes},
                   {QMessageBox::No, PromptAnswer::No},
                   {QMessageBox::Cancel, PromptAnswer::Cancel}};
            break;
        case PromptButtons::AbortRetryIgnore:
            map = {{QMessageBox::Abort, PromptAnswer::Abort},
                   {QMessageBox::Retry, PromptAnswer::Retry},
                   {QMessageBox::Ignore, PromptAnswer::Ignore}};
            break;
        case PromptButtons::RetryCancel:
            map = {{QMessageBox::Retry, PromptAnswer::Retry},
                   {QMessageBox::Cancel, PromptAnswer::Cancel}};
            break;
        }
        QMessageBox::StandardButtons standard;
        for (const auto& [button, answer] : map)
            standard |= button;
        box->setStandardButtons(standard);
        for (const auto& [button, answer] : map)
            if (answer == defaultAnswer)
                box->setDefaultButton(button);
        const int chosen = box->exec();
        if (box == nullptr)
            return defaultAnswer;
        delete box;
        if (window != nullptr && window->isVisible()) {
            window->activateWindow();
            if (focus != nullptr && focus->window() == window)
                focus->setFocus(Qt::OtherFocusReason);
        }
        for (const auto& [button, answer] : map)
            if (chosen == button)
                return answer;
        return defaultAnswer;
    }
    void Beep() override { QApplication::beep(); }
};

} // namespace

std::string BreakLongLines(const std::string& text, size_t width) {
    if (width == 0)
        return text;
    std::string result;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t newline = text.find('\n', start);
        const size_t end = newline == std::string::npos ? text.size() : newline;
        // The line from start to end, in pieces of at most width characters.
        size_t from = start;
        for (;;) {
            size_t characters = 0;
            size_t at = from;
            size_t blank = std::string::npos;
            while (at < end && characters < width) {
                if (text[at] == ' ')
                    blank = at;
                ++at;
                while (at < end && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
                    ++at;
                ++characters;
            }
            if (at >= end) {
                result.append(text, from, end - from);
                break;
            }
            if (text[at] == ' ')
                blank = at;
            if (blank != std::string::npos && blank > from) {
                result.append(text, from, blank - from);
                from = blank + 1;
            } else {
                result.append(text, from, at - from);
                from = at;
            }
            result += '\n';
        }
        if (newline == std::string::npos)
            break;
        result += '\n';
        start = newline + 1;
    }
    return result;
}

std::string QtFileFilter(const std::string& filter) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= filter.size()) {
        const size_t bar = filter.find('|', start);
        const size_t end = bar == std::string::npos ? filter.size() : bar;
        std::string part = filter.substr(start, end - start);
        const size_t first = part.find_first_not_of(' ');
        const size_t last = part.find_last_not_of(' ');
        parts.push_back(first == std::string::npos ? "" : part.substr(first, last - first + 1));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    std::string result;
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        const std::string& description = parts[i];
        std::string patterns = parts[i + 1];
        if (description.empty())
            break;
        for (char& c : patterns)
            if (c == ';')
                c = ' ';
        while (!patterns.empty() && patterns.back() == ' ')
            patterns.pop_back();
        if (!result.empty())
            result += ";;";
        result += description;
        if (description.find("(*") == std::string::npos && !patterns.empty())
            result += " (" + patterns + ")";
    }
    return result;
}

std::unique_ptr<MainFrame> CreateMainWindow(CCASEApp& app) {
    return std::make_unique<CMainFrame>(app);
}

std::unique_ptr<PromptService> CreateWindowPrompts() {
    return std::make_unique<WindowPrompts>();
}

} // namespace qm
