// Message boxes, the font chooser and the help window. None of them runs a
// loop of its own: each is shown and reports back through its callback,
// while the window services run their loop. A box or the chooser is a
// transient of the program's window it belongs to, so that a window manager
// keeps it above that window and minimises it only together with it.
#include "../win/Presentation.h"

#include "../Gpi.h"
#include "../WinWindows.h"
#include "../win/TestHooks.h"
#include "../win/WindowRecord.h"
#include "QtWidgetHandles.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QTextBrowser>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace present {

namespace {

// A break opportunity that takes no room: the label's word wrap breaks
// after it as after a blank.
constexpr char16_t BREAK_MARK = 0x200B;

bool isPathSeparator(QChar c) { return c == QLatin1Char('\\') || c == QLatin1Char('/'); }

// The text as the box shows it: a break mark after every path separator, so
// that a long path wraps at its separators instead of running past the
// box's edge. A run with no place to break that is wider than `room` (a
// very long file name) gets a mark where it fills a line.
QString withPathBreaks(const QString& text, const QFontMetrics& metrics, int room)
{
    QString shown;
    shown.reserve(text.size() + text.size() / 4);
    int runWidth = 0;
    for (QChar c : text) {
        int width = metrics.horizontalAdvance(c);
        if (runWidth + width > room && runWidth > 0) {
            shown += QChar(BREAK_MARK);
            runWidth = 0;
        }
        shown += c;
        runWidth += width;
        if (isPathSeparator(c)) {
            shown += QChar(BREAK_MARK);
            runWidth = 0;
        } else if (c.isSpace()) {
            runWidth = 0;
        }
    }
    return shown;
}

QString withoutBreakMarks(QString text) { return text.remove(QChar(BREAK_MARK)); }

// A message box that shows its text with break marks; Ctrl+C copies the
// text as the program passed it, a path ready to paste elsewhere.
class MessageBox : public QMessageBox {
public:
    void showText(const QString& text)
    {
        text_ = text;
        QScreen* shownOn = screen() ? screen() : QApplication::primaryScreen();
        int screenRoom = shownOn ? shownOn->availableGeometry().width() : screenWidth();
        // The label's usual width in a box of a screen this wide, less room for the icon.
        int room = std::max(std::min(screenRoom / 2, 500) - 100, 100);
        setText(withPathBreaks(text, QFontMetrics(font()), room));
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event != QKeySequence::Copy) {
            QMessageBox::keyPressEvent(event);
            return;
        }
        QApplication::clipboard()->setText(text_);
        event->accept();
    }

private:
    QString text_;
};

struct BoxState {
    AnswerCallback callback;
    void* context;
    ULONG style;
    bool answered = false;
};

std::map<QMessageBox*, BoxState> boxes;
std::vector<QMessageBox*> boxesInOrder;  // oldest first

bool isTopLevel(const win::WindowRecord& record) { return record.parent == HWND_DESKTOP || record.parent == 0; }

// The shown top-level window of the program around `hwnd`: a frame or a
// dialog, or null.
QWidget* topLevelAround(HWND hwnd)
{
    win::WindowRecord* record = win::findWindow(hwnd);
    while (record && !isTopLevel(*record)) record = win::findWindow(record->parent);
    auto* widget = record ? static_cast<QWidget*>(record->widget) : nullptr;
    return widget && widget->isVisible() ? widget : nullptr;
}

// Whether `window` stands over `over`, directly or through other windows.
bool standsOver(const QWindow* window, const QWindow* over)
{
    for (const QWindow* w = window; w; w = w->transientParent())
        if (w == over) return true;
    return false;
}

// Whether the shown modal window `modal` holds `window`, as Qt decides: a
// window modal to the whole program holds every window but those standing
// over it; one modal to its owner holds that owner and the windows it stands
// over.
bool holds(const QWindow* modal, const QWindow* window)
{
    if (window == modal || standsOver(window, modal)) return false;
    if (modal->modality() == Qt::ApplicationModal) return true;
    for (const QWindow* held = modal->transientParent(); held; held = held->transientParent())
        if (standsOver(window, held)) return true;
    return false;
}

bool heldByAModalWindow(const QWidget* window)
{
    const QWindow* handle = window->windowHandle();
    if (!handle) return false;
    for (const QWidget* widget : QApplication::topLevelWidgets()) {
        const QWindow* modal = widget->windowHandle();
        if (widget->isVisible() && widget->isModal() && modal && holds(modal, handle)) return true;
    }
    return false;
}

// The window a box or chooser stands over: its owner's window; for the
// desktop, the program's active window (the main frame, or the dialog the
// user is working in), else the first main frame that is shown. A window
// that a modal dialog holds gives way to the modal window shown last, which
// nothing holds: a box over a held window would take no input and could
// stand under the dialog. (The active window is no guide there: it is none
// for a moment after a box closes.)
QWidget* ownerWindow(HWND owner)
{
    QWidget* window = nullptr;
    if (owner != HWND_DESKTOP && owner != 0) window = topLevelAround(owner);
    if (QWidget* active = QApplication::activeWindow(); !window && active && handleOf(active))
        window = topLevelAround(handleOf(active));
    if (!window)
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            win::WindowRecord* record = widget->isVisible() ? win::findWindow(handleOf(widget)) : nullptr;
            if (record && record->kind == win::Kind::Frame) {
                window = widget;
                break;
            }
        }
    if (!window || !heldByAModalWindow(window)) return window;
    const QWindow* latest = QGuiApplication::modalWindow();
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (latest && widget->windowHandle() == latest) return widget;
    return window;
}

// Makes `window` a transient of `owner` before it is first shown: a
// transient is kept above its owner and minimised only with it. Not a Qt
// child of the owner, so that it outlives a destroyed owner until it is
// answered.
void standOver(QWidget* window, QWidget* owner)
{
    if (!owner || !owner->windowHandle()) return;
    window->winId();
    if (QWindow* handle = window->windowHandle()) handle->setTransientParent(owner->windowHandle());
}

ULONG answerFor(QMessageBox::StandardButton button)
{
    switch (button) {
    case QMessageBox::Ok:
        return MBID_OK;
    case QMessageBox::Cancel:
        return MBID_CANCEL;
    case QMessageBox::Yes:
        return MBID_YES;
    case QMessageBox::No:
        return MBID_NO;
    default:
        return MBID_ERROR;
    }
}

// The program's window that `window` is a transient of, or null.
QWidget* stoodOver(const QWidget* window)
{
    const QWindow* over = window->windowHandle() ? window->windowHandle()->transientParent() : nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (over && widget->windowHandle() == over) return widget;
    return nullptr;
}

void finish(QMessageBox* box, ULONG answer)
{
    auto found = boxes.find(box);
    if (found == boxes.end() || found->second.answered) return;
    BoxState state = found->second;
    boxes.erase(found);
    boxesInOrder.erase(std::remove(boxesInOrder.begin(), boxesInOrder.end(), box), boxesInOrder.end());
    const bool checked = box->checkBox() && box->checkBox()->isChecked();
    // The keys go back to the window the box stood over, asked for before
    // the box goes: a window manager left to itself may give them to none
    // when that window goes right after (a run's last box, then its dialog).
    QWidget* over = box->isActiveWindow() ? stoodOver(box) : nullptr;
    if (over && over->isVisible()) over->activateWindow();
    box->hide();
    box->deleteLater();
    state.callback(state.context, answer, checked);
}

class FontChooser : public QWidget {
public:
    FontChooser(const std::string& title, const std::string& preview, const std::string& family, double pointSize,
                FontCallback callback, void* context)
        : callback_(callback), context_(context)
    {
        setWindowFlags(DIALOG_WINDOW_FLAGS);
        setWindowTitle(QString::fromStdString(title));
        setWindowModality(Qt::ApplicationModal);
        families_ = new QFontComboBox(this);
        if (!family.empty()) families_->setCurrentFont(QFont(QString::fromStdString(family)));
        size_ = new QSpinBox(this);
        size_->setRange(FONTDLG_SMALLEST_POINT_SIZE, FONTDLG_LARGEST_POINT_SIZE);
        size_->setValue(pointSize > 0 ? static_cast<int>(pointSize) : QApplication::font().pointSize());
        sample_ = new QLabel(QString::fromStdString(preview), this);
        sample_->setMinimumHeight(60);
        sample_->setAlignment(Qt::AlignCenter);
        sample_->setFrameStyle(QFrame::Box | QFrame::Sunken);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        auto* row = new QHBoxLayout;
        row->addWidget(families_, 1);
        row->addWidget(size_);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(row);
        layout->addWidget(sample_);
        layout->addWidget(buttons);
        connect(families_, &QFontComboBox::currentFontChanged, this, [this] { updateSample(); });
        connect(size_, qOverload<int>(&QSpinBox::valueChanged), this, [this] { updateSample(); });
        connect(buttons, &QDialogButtonBox::accepted, this, [this] { end(true); });
        connect(buttons, &QDialogButtonBox::rejected, this, [this] { end(false); });
        updateSample();
        resize(420, 200);
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        event->ignore();
        end(false);
    }
    // Keys as in every dialog: Enter confirms, Esc cancels.
    void keyPressEvent(QKeyEvent* event) override
    {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            end(true);
            break;
        case Qt::Key_Escape:
            end(false);
            break;
        default:
            QWidget::keyPressEvent(event);
        }
    }

private:
    void updateSample()
    {
        QFont font = families_->currentFont();
        font.setPointSize(size_->value());
        sample_->setFont(font);
    }
    void end(bool chosen)
    {
        if (done_) return;
        done_ = true;
        hide();
        QFont font = families_->currentFont();
        bool scalable = QFontDatabase::isScalable(font.family());
        callback_(context_, chosen, font.family().toStdString(), size_->value(), scalable);
        deleteLater();
    }

    FontCallback callback_;
    void* context_;
    QFontComboBox* families_;
    QSpinBox* size_;
    QLabel* sample_;
    bool done_ = false;
};

// A help window; Esc closes it, as it closes a dialog.
class HelpWindow : public QTextBrowser {
protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            close();
            return;
        }
        QTextBrowser::keyPressEvent(event);
    }
};

std::map<HWND, QTextBrowser*> helpWindows;

// The window that asked for help: the top-level window associated with the
// help instance, else the active one.
QWidget* helpOwner(HWND instance)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        win::WindowRecord* record = widget->isVisible() ? win::findWindow(handleOf(widget)) : nullptr;
        if (record && record->helpInstance == instance) return widget;
    }
    return QApplication::activeWindow();
}

// Centred over its owner (else over the screen), kept whole on the screen
// the owner is on; left to itself a new window may land in a corner.
void placeOverOwner(QWidget* window, QWidget* owner)
{
    QScreen* screen = owner ? owner->screen() : QApplication::primaryScreen();
    QRect available = screen ? screen->availableGeometry() : QRect(0, 0, screenWidth(), screenHeight());
    QRect over = owner ? owner->frameGeometry() : available;
    QRect placed(QPoint(0, 0), window->size());
    placed.moveCenter(over.center());
    placed.moveLeft(std::max(available.left(), std::min(placed.left(), available.right() + 1 - placed.width())));
    placed.moveTop(std::max(available.top(), std::min(placed.top(), available.bottom() + 1 - placed.height())));
    window->move(placed.topLeft());
}

// Moves a shown window that sticks out of its screen's available area back
// in, frame and all: a box centred over a window low on the screen would
// hang off its bottom.
void keepOnScreen(QWidget* window)
{
    QScreen* screen = window->screen();
    if (!screen) return;
    QRect available = screen->availableGeometry();
    QRect frame = window->frameGeometry();
    QPoint inside(std::max(available.left(), std::min(frame.left(), available.right() + 1 - frame.width())),
                  std::max(available.top(), std::min(frame.top(), available.bottom() + 1 - frame.height())));
    if (inside != frame.topLeft()) window->move(inside);
}

}  // namespace

ULONG escapeAnswer(ULONG style)
{
    switch (style & 0x000f) {
    case MB_OK:
        return MBID_OK;
    case MB_YESNO:
        return MBID_NO;
    default:
        return MBID_CANCEL;
    }
}

void* showMessageBox(HWND owner, const std::string& caption, const std::string& text, ULONG style, bool modal,
                     AnswerCallback callback, void* context)
{
    auto* box = new MessageBox;
    box->setWindowFlags(DIALOG_WINDOW_FLAGS);
    box->setWindowTitle(QString::fromUtf8(caption.c_str()));
    // Plain text: a file name such as "<b>.txt" is shown as it is, not as markup.
    box->setTextFormat(Qt::PlainText);
    box->showText(QString::fromUtf8(text.c_str()));
    switch (style & 0x00f0) {
    case MB_ICONQUESTION:
        box->setIcon(QMessageBox::Question);
        break;
    case MB_ICONEXCLAMATION:
        box->setIcon(QMessageBox::Warning);
        break;
    case MB_ICONASTERISK:
        box->setIcon(QMessageBox::Information);
        break;
    case MB_ICONHAND:
        box->setIcon(QMessageBox::Critical);
        break;
    default:
        break;
    }
    switch (style & 0x000f) {
    case MB_OKCANCEL:
        box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case MB_YESNO:
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box->setEscapeButton(QMessageBox::No);
        break;
    case MB_YESNOCANCEL:
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    default:
        box->setStandardButtons(QMessageBox::Ok);
        break;
    }
    if (style & MB_SAMEFORREMAINING)
        box->setCheckBox(new QCheckBox(QStringLiteral("&Do the same for the remaining files"), box));
    // The box of the UI thread holds every other window; a box of another
    // thread holds none, and takes input while the UI thread waits.
    box->setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
    box->setProperty(FOREIGN_BOX_PROPERTY, !modal);
    boxes[box] = BoxState{callback, context, style};
    boxesInOrder.push_back(box);
    QObject::connect(box, &QMessageBox::buttonClicked, [box](QAbstractButton* button) {
        finish(box, answerFor(box->standardButton(button)));
    });
    QObject::connect(box, &QMessageBox::finished, [box, style](int) { finish(box, escapeAnswer(style)); });
    standOver(box, ownerWindow(owner));
    box->show();
    keepOnScreen(box);
    box->raise();
    box->activateWindow();
    testhooks::messageBoxShown(box);
    return box;
}

void closeMessageBox(void* box, ULONG answer) { finish(static_cast<QMessageBox*>(box), answer); }

namespace {

// The rectangle a label draws its text in: its contents less its margin and
// its indent on the side the text is aligned to.
QRect textRoomOf(const QLabel& label)
{
    QRect room = label.contentsRect().adjusted(label.margin(), label.margin(), -label.margin(), -label.margin());
    int indent = label.indent();
    if (indent > 0) {
        Qt::Alignment align = QStyle::visualAlignment(label.layoutDirection(), label.alignment());
        if (align & Qt::AlignLeft) room.setLeft(room.left() + indent);
        if (align & Qt::AlignRight) room.setRight(room.right() - indent);
        if (align & Qt::AlignTop) room.setTop(room.top() + indent);
        if (align & Qt::AlignBottom) room.setBottom(room.bottom() - indent);
    }
    return room;
}

// The box's label laid out as the label lays out its plain text.
void layOutLabel(const QLabel& label, ShownMessageBox& facts)
{
    QRect room = textRoomOf(label);
    facts.labelWidth = room.width();
    facts.labelHeight = room.height();
    QString text = label.text();
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, label.font());
    QTextOption option(label.alignment());
    option.setWrapMode(label.wordWrap() ? QTextOption::WordWrap : QTextOption::ManualWrap);
    layout.setTextOption(option);
    qreal height = 0, widest = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(room.width());
        line.setPosition(QPointF(0, height));
        height += line.height();
        widest = std::max(widest, line.naturalTextWidth());
        QString shown = withoutBreakMarks(text.mid(line.textStart(), line.textLength()));
        facts.lines.push_back(shown.remove(QChar::LineSeparator).toStdString());
    }
    layout.endLayout();
    facts.widestLine = static_cast<int>(std::ceil(widest));
    facts.linesHeight = static_cast<int>(std::ceil(height));
}

}  // namespace

std::vector<ShownMessageBox> shownMessageBoxes()
{
    std::vector<ShownMessageBox> shown;
    for (QMessageBox* box : boxesInOrder) {
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        if (!label) continue;
        ShownMessageBox facts;
        facts.caption = box->windowTitle().toStdString();
        QString text = withoutBreakMarks(label->text());
        bool markup = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
        facts.text = (markup ? QTextDocumentFragment::fromHtml(text).toPlainText() : text).toStdString();
        layOutLabel(*label, facts);
        facts.labelInsideBox = box->rect().contains(label->geometry());
        QScreen* screen = box->screen();
        facts.boxInsideScreen = screen && screen->availableGeometry().contains(box->frameGeometry());
        if (QWidget* over = stoodOver(box)) facts.standsOver = handleOf(over);
        if (box->checkBox()) facts.checkBox = box->checkBox()->text().toStdString();
        shown.push_back(std::move(facts));
    }
    return shown;
}

std::string copyFromMessageBox()
{
    if (boxesInOrder.empty()) return {};
    QMessageBox* box = boxesInOrder.back();
    QWidget* focus = box->focusWidget() ? box->focusWidget() : box;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QStringLiteral("c"));
    QApplication::sendEvent(focus, &press);
    return QApplication::clipboard()->text().toStdString();
}

void* showFontDialog(const std::string& title, const std::string& preview, const std::string& family,
                     double pointSize, FontCallback callback, void* context)
{
    auto* chooser = new FontChooser(title, preview, family, pointSize, callback, context);
    QWidget* owner = ownerWindow(HWND_DESKTOP);
    placeOverOwner(chooser, owner ? owner : QApplication::activeWindow());
    standOver(chooser, owner);
    chooser->show();
    chooser->raise();
    return chooser;
}

void showHelpWindow(win::WindowRecord& instance, const std::string& title, const std::string& panelTitle,
                    const std::string& body)
{
    QTextBrowser*& window = helpWindows[instance.hwnd];
    if (!window) {
        window = new HelpWindow;
        window->resize(520, 420);
    }
    // Placed when it opens; once open it stays where the user put it.
    if (!window->isVisible()) placeOverOwner(window, helpOwner(instance.hwnd));
    window->setWindowTitle(QString::fromStdString(title));
    QString html = "<h2>" + QString::fromStdString(panelTitle).toHtmlEscaped() + "</h2>";
    for (const QString& paragraph : QString::fromStdString(body).split("\n\n", Qt::SkipEmptyParts))
        html += "<p>" + paragraph.toHtmlEscaped() + "</p>";
    window->setHtml(html);
    window->show();
    window->raise();
    // It takes the keyboard, so that Esc closes it at once.
    window->activateWindow();
}

void destroyHelpWindow(win::WindowRecord& instance)
{
    auto found = helpWindows.find(instance.hwnd);
    if (found == helpWindows.end()) return;
    found->second->hide();
    found->second->deleteLater();
    helpWindows.erase(found);
}

}  // namespace present
