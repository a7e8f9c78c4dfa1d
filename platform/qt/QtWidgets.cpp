// The widgets that show windows, dialogs and the standard controls.
#include "../win/Presentation.h"

#include "../WinControls.h"
#include "../win/Input.h"
#include "../win/Resources.h"
#include "../win/WindowRecord.h"
#include "QtContainerView.h"
#include "QtWidgetHandles.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QStringList>
#include <QStyle>
#include <QVariant>

#include <algorithm>
#include <cstring>

namespace present {

namespace {

// Each widget carries its window handle in this dynamic property; handleOf and setHandle read and
// write it, so any widget, including a focus widget found by Qt, leads back to its record.
constexpr const char* HANDLE_PROPERTY = "tandrelHwnd";

// Frames, dialogs and windows of the program's own classes.
class WindowWidget : public QFrame {
public:
    // Only a top-level window reports its resizes, because child widgets get their size from
    // placeWidget. Auto-fill paints the palette's window colour behind the children, and mouse
    // tracking delivers moves with no button held, so every hover reaches mouseMoved.
    WindowWidget(HWND hwnd, QWidget* parent, bool topLevel) : QFrame(parent), hwnd_(hwnd), topLevel_(topLevel)
    {
        setAutoFillBackground(true);
        setMouseTracking(true);
    }

protected:
    // The base class handles the event first; the size reported is the widget's new size in Qt
    // pixels.
    void resizeEvent(QResizeEvent* event) override
    {
        QFrame::resizeEvent(event);
        if (topLevel_) win::input::resized(hwnd_, width(), height());
    }
    // The event is ignored so the widget stays open; it stays until the program acts on
    // closeRequested.
    void closeEvent(QCloseEvent* event) override
    {
        // Closing is the program's decision: it is asked, as a message.
        event->ignore();
        win::input::closeRequested(hwnd_);
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        QFrame::mouseMoveEvent(event);
        win::input::mouseMoved(hwnd_);
    }

private:
    HWND hwnd_;
    bool topLevel_;
};

// record.widget is an untyped pointer that createWidget fills in; it is null for records without a
// widget.
QWidget* widgetOf(const win::WindowRecord& record) { return static_cast<QWidget*>(record.widget); }

// A top-level record gets no Qt parent, unless it is a dialog. A dialog walks up from its owner
// through parent links to the first top-level record that has a widget. For example, a dialog
// owned by a button inside a frame gets the frame's widget, so with the dialog window flags it
// becomes a transient of that frame. A child record takes its parent record's widget, or nullptr
// when that record is gone.
QWidget* parentWidgetOf(const win::WindowRecord& record)
{
    if (record.parent == HWND_DESKTOP || record.parent == 0) {
        // A dialog stands over its owner's window.
        if (record.kind == win::Kind::Dialog)
            for (win::WindowRecord* owner = win::findWindow(record.owner); owner;
                 owner = win::findWindow(owner->parent))
                if ((owner->parent == HWND_DESKTOP || owner->parent == 0) && owner->widget) return widgetOf(*owner);
        return nullptr;
    }
    win::WindowRecord* parent = win::findWindow(record.parent);
    return parent ? widgetOf(*parent) : nullptr;
}

// Centre wins over right and vertical centre over bottom; without either bit the text sits left
// and top. For example, DT_RIGHT|DT_BOTTOM gives AlignRight|AlignBottom.
Qt::Alignment alignmentOf(ULONG style)
{
    Qt::Alignment alignment =
        (style & DT_CENTER) ? Qt::AlignHCenter : (style & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
    alignment |= (style & DT_VCENTER) ? Qt::AlignVCenter : (style & DT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop;
    return alignment;
}

// A static text. A text of several lines keeps its lines: each one stands
// on a line of its own, cut in the middle when it is too wide, so that a
// long path never pushes the lines after it out of the box. A text of one
// line wraps at blanks when the style asks for word breaks, and is cut in
// the middle like the others when it does not; a cut text shows whole as
// its tool tip.
class TextLabel : public QLabel {
public:
    // With plain text format, angle brackets and ampersands in the text show as they are, never
    // read as markup.
    TextLabel(QWidget* parent, bool wordBreak) : QLabel(parent), wordBreak_(wordBreak)
    {
        setTextFormat(Qt::PlainText);
        setWordWrap(wordBreak);
    }

    // Carriage returns are dropped so CRLF text splits only at '\n'. A text that is lined (several
    // lines, or no word break) is elided by fit; only a one-line word-break text is wrapped by Qt
    // itself.
    void showText(const QString& text)
    {
        text_ = text;
        text_.remove(QLatin1Char('\r'));
        lined_ = text_.contains(QLatin1Char('\n')) || !wordBreak_;
        setWordWrap(wordBreak_ && !lined_);
        fit();
    }

protected:
    // Elision depends on the width, so a lined text is cut again at each resize.
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        if (lined_) fit();
    }

    // A font change alters glyph widths, so the lined text is cut again.
    void changeEvent(QEvent* event) override
    {
        QLabel::changeEvent(event);
        if (lined_ && event->type() == QEvent::FontChange) fit();
    }

private:
    // The width is held at 1 or more, so elidedText gets a positive width even before layout gives
    // the label a size. The tool tip holds the full text only when some line was actually cut.
    void fit()
    {
        if (!lined_) {
            setText(text_);
            return;
        }
        QFontMetrics metrics(font());
        int width = std::max(contentsRect().width(), 1);
        QStringList lines = text_.split(QLatin1Char('\n'));
        for (QString& line : lines) line = metrics.elidedText(line, Qt::ElideMiddle, width);
        QString shown = lines.join(QLatin1Char('\n'));
        setText(shown);
        setToolTip(shown == text_ ? QString() : text_);
    }

    bool wordBreak_;
    bool lined_ = false;
    QString text_;
};

// `word` cut to `length` characters in its middle, the cut marked by an ellipsis.
QString cutWord(const QString& word, int length)
{
    // The ellipsis takes one of the `length` characters, and the left side gets the smaller half.
    // For example, "abcdefghij" at length 5 gives left 2 and right 2, "ab…ij". A length at or
    // beyond the word's size returns the word unchanged.
    if (length >= word.size()) return word;
    int left = (length - 1) / 2;
    return word.left(left) + QChar(0x2026) + word.right(length - 1 - left);
}

// A label fitted to `room` pixels: the longest words (paths, mostly) lose
// characters from their middles first, so the short words between them
// ("newer than") stay whole; if that is not enough, the whole is cut in
// the middle.
QString fitLabel(const QString& whole, const QFontMetrics& metrics, int room)
{
    // Words are split at single blanks and each keeps a target length. Each round takes one
    // character off the longest word (the first of several equal ones) and composes the label
    // again. This stops once the label fits or no word is longer than five characters; a label
    // still too wide is then elided in the middle as a whole, with the room held at 1 or more.
    if (metrics.horizontalAdvance(whole) <= room) return whole;
    const QStringList words = whole.split(QLatin1Char(' '));
    std::vector<int> lengths;
    for (const QString& word : words) lengths.push_back(static_cast<int>(word.size()));
    auto compose = [&] {
        QStringList shown;
        for (size_t i = 0; i < lengths.size(); ++i) shown << cutWord(words[static_cast<int>(i)], lengths[i]);
        return shown.join(QLatin1Char(' '));
    };
    QString shown = compose();
    while (metrics.horizontalAdvance(shown) > room) {
        auto longest = std::max_element(lengths.begin(), lengths.end());
        if (*longest <= 5) break;
        *longest -= 1;
        shown = compose();
    }
    return metrics.horizontalAdvance(shown) <= room ? shown
                                                    : metrics.elidedText(shown, Qt::ElideMiddle, std::max(room, 1));
}

// A radio button or check box whose label is shortened in the middle of its
// longest words when it is wider than the button (long paths keep their
// start and their end), with the whole label as its tool tip.
template <typename Base, QStyle::PixelMetric INDICATOR, QStyle::PixelMetric SPACING>
class FittingButton : public Base {
public:
    using Base::Base;

    // The label is kept raw, with its '~' marker, so every later resize can fit it again from the
    // original.
    void setLabel(const std::string& label)
    {
        label_ = label;
        fit();
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        Base::resizeEvent(event);
        fit();
    }

private:
    // The '~' marker is dropped for measuring, because it does not show. The room is the button's
    // width minus the indicator and the gap beside it. A label that fits keeps its mnemonic. A cut
    // label gets none: its '&' characters are doubled so they show literally, because the cut may
    // have removed the marked character.
    void fit()
    {
        std::string plain;
        for (char c : label_)
            if (c != '~') plain += c;
        QString whole = QString::fromUtf8(plain.c_str());
        int room = this->width() - this->style()->pixelMetric(INDICATOR, nullptr, this) -
                   this->style()->pixelMetric(SPACING, nullptr, this);
        QFontMetrics metrics(this->font());
        if (metrics.horizontalAdvance(whole) <= room) {
            this->setText(withMnemonic(label_));
            this->setToolTip(QString());
        } else {
            QString cut = fitLabel(whole, metrics, room);
            this->setText(cut.replace(QLatin1Char('&'), QLatin1String("&&")));
            this->setToolTip(whole);
        }
    }

    std::string label_;
};

using FittingRadioButton =
    FittingButton<QRadioButton, QStyle::PM_ExclusiveIndicatorWidth, QStyle::PM_RadioButtonLabelSpacing>;
using FittingCheckBox = FittingButton<QCheckBox, QStyle::PM_IndicatorWidth, QStyle::PM_CheckBoxLabelSpacing>;

// Sets a button's label, fitted to its width where the button can fit it.
void showButtonLabel(QAbstractButton* button, const std::string& label)
{
    // Only the two fitting button kinds can shorten a label; push buttons take the mnemonic text
    // as it is.
    if (auto* radio = dynamic_cast<FittingRadioButton*>(button))
        radio->setLabel(label);
    else if (auto* check = dynamic_cast<FittingCheckBox*>(button))
        check->setLabel(label);
    else
        button->setText(withMnemonic(label));
}

QWidget* createButton(win::WindowRecord& record, QWidget* parent)
{
    HWND hwnd = record.hwnd;
    QAbstractButton* button;
    // BS_PRIMARYSTYLES selects the kind: both radio styles make a fitting radio button, both check
    // box styles make a fitting check box, and every other style makes a push button.
    switch (record.style & BS_PRIMARYSTYLES) {
    case BS_AUTORADIOBUTTON:
    case BS_RADIOBUTTON: {
        auto* radio = new FittingRadioButton(parent);
        radio->setAutoExclusive(false);  // the window services keep one on
        button = radio;
        break;
    }
    case BS_AUTOCHECKBOX:
    case BS_CHECKBOX:
        button = new FittingCheckBox(parent);
        break;
    default: {
        auto* push = new QPushButton(parent);
        // Auto-default is off, so focus alone never makes a push button the default;
        // buttonShowDefault sets the default instead.
        push->setAutoDefault(false);
        button = push;
        break;
    }
    }
    showButtonLabel(button, record.text);
    // A tab stop takes focus from Tab and from clicks; any other button takes focus from clicks
    // only.
    button->setFocusPolicy((record.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    // The handle is captured by value, so the handler needs nothing from the record later.
    QObject::connect(button, &QAbstractButton::clicked, [hwnd]() { win::input::buttonPressed(hwnd); });
    return button;
}

// The low four bits of the style select the kind of static control.
QWidget* createStatic(win::WindowRecord& record, QWidget* parent)
{
    switch (record.style & 0x000f) {
    case SS_GROUPBOX: {
        auto* group = new QGroupBox(QString::fromStdString(record.text), parent);
        // The group box lets mouse events pass, so clicks over its area reach the widgets under
        // it.
        group->setAttribute(Qt::WA_TransparentForMouseEvents);
        return group;
    }
    // An icon label starts empty; showText loads its pixmap from the resource named in the text.
    case SS_ICON: {
        auto* label = new QLabel(parent);
        label->setAlignment(Qt::AlignCenter);
        return label;
    }
    default: {
        auto* label = new TextLabel(parent, record.style & DT_WORDBREAK);
        label->setAlignment(alignmentOf(record.style));
        return label;
    }
    }
}

QWidget* createEntryField(win::WindowRecord& record, QWidget* parent)
{
    HWND hwnd = record.hwnd;
    auto* edit = new QLineEdit(parent);
    edit->setReadOnly(record.style & ES_READONLY);
    // textEdited fires only for the user's edits, not for setText, so text the program sets does
    // not come back to it as a change.
    QObject::connect(edit, &QLineEdit::textEdited, [hwnd]() { win::input::entryChanged(hwnd); });
    return edit;
}

QWidget* createListBox(win::WindowRecord& record, QWidget* parent)
{
    HWND hwnd = record.hwnd;
    auto* list = new QListWidget(parent);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // A row of -1 means the current row was cleared, and it is not reported.
    QObject::connect(list, &QListWidget::currentRowChanged, [hwnd](int row) {
        if (row >= 0) win::input::listItemSelected(hwnd, row);
    });
    QObject::connect(list, &QListWidget::itemActivated, [hwnd, list](QListWidgetItem* item) {
        win::input::listItemEntered(hwnd, list->row(item));
    });
    return list;
}

// The slider is shown as a progress bar, which the user cannot move; sliderShow sets its real
// range.
QWidget* createSlider(win::WindowRecord& /*record*/, QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    bar->setTextVisible(false);
    bar->setRange(0, 100);
    bar->setValue(0);
    return bar;
}

}  // namespace

// A null widget, or one without the property (a widget Qt made itself), gives 0.
HWND handleOf(const QWidget* widget)
{
    QVariant value = widget ? widget->property(HANDLE_PROPERTY) : QVariant();
    return value.isValid() ? static_cast<HWND>(value.toUInt()) : 0;
}

void setHandle(QWidget* widget, HWND hwnd) { widget->setProperty(HANDLE_PROPERTY, QVariant::fromValue(hwnd)); }

// '~' becomes Qt's '&' marker, and a literal '&' is doubled so it still shows. For example, "~Open
// & Save" becomes "&Open && Save".
QString withMnemonic(const std::string& text)
{
    std::string marked;
    for (char c : text) {
        if (c == '~')
            marked += '&';
        else if (c == '&')
            marked += "&&";
        else
            marked += c;
    }
    return QString::fromUtf8(marked.c_str());
}

// A help instance gets no widget at all. Every other widget starts hidden, with its handle and the
// record's pointer set before showText, which finds the widget only through the record.
// showVisible shows it later.
void createWidget(win::WindowRecord& record)
{
    QWidget* parent = parentWidgetOf(record);
    bool topLevel = record.parent == HWND_DESKTOP || record.parent == 0;
    QWidget* widget = nullptr;
    switch (record.kind) {
    case win::Kind::HelpInstance:
        return;
    case win::Kind::Button:
        widget = createButton(record, parent);
        break;
    case win::Kind::Static:
        widget = createStatic(record, parent);
        break;
    case win::Kind::EntryField:
        widget = createEntryField(record, parent);
        break;
    case win::Kind::ListBox:
        widget = createListBox(record, parent);
        break;
    case win::Kind::Slider:
        widget = createSlider(record, parent);
        break;
    case win::Kind::Container:
        widget = createContainerView(record, parent);
        break;
    // Frames, dialogs and windows of the program's own classes. A top-level one becomes a window
    // of its own with its title; dialogs among them get the dialog flags, so they have no minimise
    // or maximise button.
    default: {
        auto* frame = new WindowWidget(record.hwnd, parent, topLevel);
        if (topLevel) {
            frame->setWindowFlags(record.kind == win::Kind::Dialog ? DIALOG_WINDOW_FLAGS : Qt::Window);
            frame->setWindowTitle(QString::fromStdString(record.text));
        } else if (record.kind == win::Kind::Dialog) {
            // A dialog inside its owner: a raised panel, like a menu dropping down.
            frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
            frame->setLineWidth(1);
        }
        widget = frame;
        break;
    }
    }
    setHandle(widget, record.hwnd);
    record.widget = widget;
    widget->setEnabled(record.enabled);
    widget->setVisible(false);
    showText(record);
}

// The record's pointer is cleared first, so later calls for this record find no widget. The widget
// is hidden and unparented at once so it leaves its parent's painting, and deleteLater frees it
// only when control returns to the event loop, so a widget whose own signal handler destroyed the
// window is not freed under it.
void destroyWidget(win::WindowRecord& record)
{
    QWidget* widget = widgetOf(record);
    record.widget = nullptr;
    if (!widget) return;
    widget->hide();
    // Children of this widget are deleted with it; records of children are
    // destroyed first, so this deletes no widget of a living window.
    widget->setParent(nullptr);
    widget->deleteLater();
}

// qtX and qtY are already in Qt's coordinates, with the origin at the top left. A negative size is
// held at 0 for the fixed size.
void placeWidget(win::WindowRecord& record, int qtX, int qtY)
{
    QWidget* widget = widgetOf(record);
    if (!widget) return;
    // A dialog on its own without a sizing border keeps its size: window
    // managers then offer it neither sizing nor maximising.
    if (widget->isWindow() && record.kind == win::Kind::Dialog && !(record.style & FS_SIZEBORDER))
        widget->setFixedSize(std::max<LONG>(record.cx, 0), std::max<LONG>(record.cy, 0));
    widget->setGeometry(qtX, qtY, record.cx, record.cy);
}

void showVisible(win::WindowRecord& record)
{
    QWidget* widget = widgetOf(record);
    if (!widget) return;
    // A window being shown is raised and activated so it comes to the front with the input focus.
    widget->setVisible(record.visible);
    if (record.visible && widget->isWindow()) {
        widget->raise();
        widget->activateWindow();
    }
}

// The widget's kind decides where the text goes. The window test comes first, so a top-level
// widget of any kind takes the text as its title.
void showText(win::WindowRecord& record)
{
    QWidget* widget = widgetOf(record);
    if (!widget) return;
    QString text = QString::fromUtf8(record.text.c_str());
    if (widget->isWindow()) {
        widget->setWindowTitle(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        showButtonLabel(button, record.text);
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        group->setTitle(text);
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        if ((record.style & 0x000f) == SS_ICON) {
            // The text names the icon resource: "#256".
            ULONG id = record.text.size() > 1 && record.text[0] == '#' ? std::stoul(record.text.substr(1)) : 0;
            std::string path = id ? win::iconPath(id) : std::string();
            if (!path.empty())
                label->setPixmap(
                    QIcon(QString::fromStdString(path)).pixmap(std::max(record.cx, 16), std::max(record.cy, 16)));
            return;
        }
        auto* lines = dynamic_cast<TextLabel*>(label);
        // A label with a mnemonic takes the marked text directly, with no line cutting, even if it
        // is a TextLabel.
        if (record.style & DT_MNEMONIC)
            label->setText(withMnemonic(record.text));
        else if (lines)
            lines->showText(text);
        else
            label->setText(text);
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        // Only a changed text is set, so the cursor and selection survive an update that repeats
        // the current text.
        if (edit->text() != text) edit->setText(text);
    }
}

void showEnabled(win::WindowRecord& record)
{
    if (QWidget* widget = widgetOf(record)) widget->setEnabled(record.enabled);
}

// Only the font and foreground colour parameters are applied here. A container is told afterwards
// so it can fit itself to the new font.
void showPresParams(win::WindowRecord& record)
{
    QWidget* widget = widgetOf(record);
    if (!widget) return;
    auto font = record.presParams.find(PP_FONTNAMESIZE);
    if (font != record.presParams.end()) widget->setFont(qtFontOf(font->second));
    auto colour = record.presParams.find(PP_FOREGROUNDCOLOR);
    // The first four bytes are read as a ULONG, with red in bits 16–23, green in 8–15 and blue in
    // 0–7. For example, 0x00FF8000 gives (255, 128, 0).
    if (colour != record.presParams.end() && colour->second.size() >= sizeof(ULONG)) {
        ULONG rgb;
        std::memcpy(&rgb, colour->second.data(), sizeof rgb);
        QPalette palette = widget->palette();
        palette.setColor(QPalette::WindowText, QColor((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff));
        widget->setPalette(palette);
    }
    if (record.kind == win::Kind::Container) containerFontChanged(record);
}

void setFocus(win::WindowRecord& record)
{
    if (QWidget* widget = widgetOf(record)) widget->setFocus(Qt::OtherFocusReason);
}

HWND activeWindow() { return handleOf(QApplication::activeWindow()); }

// A visible window is hidden and shown again so the new modality takes effect. It comes back only
// if the record still wants it visible.
void setModal(win::WindowRecord& record, bool modal, bool applicationWide)
{
    QWidget* widget = widgetOf(record);
    if (!widget || !widget->isWindow()) return;
    bool visible = widget->isVisible();
    if (visible) widget->hide();  // Qt takes a new modality when the window is shown
    widget->setWindowModality(!modal ? Qt::NonModal : applicationWide ? Qt::ApplicationModal : Qt::WindowModal);
    if (visible && record.visible) widget->show();
}

// The window is centred over a visible owner, else over the screen, in Qt coordinates. For
// example, on a 768-pixel-high screen a 200-pixel dialog gets y 284 from the top, which is
// platform y 768 − (284 + 200) = 284 from the bottom. Both coordinates are held at 0 or more,
// keeping the left edge and the bottom edge on screen. placeWidget then converts the result back
// to Qt coordinates.
void centreOver(win::WindowRecord& record, const win::WindowRecord* owner)
{
    QWidget* ownerWidget = owner ? widgetOf(*owner) : nullptr;
    int x, y;
    if (ownerWidget && ownerWidget->isVisible()) {
        QRect area = ownerWidget->geometry();
        x = area.x() + (area.width() - record.cx) / 2;
        y = area.y() + (area.height() - record.cy) / 2;
    } else {
        x = (screenWidth() - record.cx) / 2;
        y = (screenHeight() - record.cy) / 2;
    }
    // Back into the platform's coordinates: y counts up from the screen's bottom.
    record.x = std::max(x, 0);
    record.y = std::max(screenHeight() - (y + record.cy), 0);
    placeWidget(record, record.x, screenHeight() - (record.y + record.cy));
}

void setWindowIcon(win::WindowRecord& record, const std::string& imagePath)
{
    QWidget* widget = widgetOf(record);
    if (widget && !imagePath.empty()) widget->setWindowIcon(QIcon(QString::fromStdString(imagePath)));
}

std::string entryText(win::WindowRecord& record)
{
    auto* edit = qobject_cast<QLineEdit*>(widgetOf(record));
    // Without an entry field widget, the record's text is the answer.
    return edit ? edit->text().toStdString() : record.text;
}

void entrySetLimit(win::WindowRecord& record, int limit)
{
    if (auto* edit = qobject_cast<QLineEdit*>(widgetOf(record))) edit->setMaxLength(std::max(limit, 0));
}

// Both ends are clamped to the text. For example, with 5 characters, start −3 and end 10 become 0
// and 5, selecting everything.
void entrySetSelection(win::WindowRecord& record, int start, int end)
{
    auto* edit = qobject_cast<QLineEdit*>(widgetOf(record));
    if (!edit) return;
    int length = static_cast<int>(edit->text().size());
    start = std::clamp(start, 0, length);
    end = std::clamp(end, 0, length);
    edit->setSelection(start, end - start);
}

// Both ends are 0 when there is no entry field or nothing is selected.
void entrySelection(win::WindowRecord& record, int& start, int& end)
{
    start = end = 0;
    auto* edit = qobject_cast<QLineEdit*>(widgetOf(record));
    if (!edit || !edit->hasSelectedText()) return;
    start = edit->selectionStart();
    end = edit->selectionEnd();
}

void buttonShowCheck(win::WindowRecord& record, int checked)
{
    auto* button = qobject_cast<QAbstractButton*>(widgetOf(record));
    if (!button || !button->isCheckable()) return;
    // Signals are blocked, so the check state set by the program is not reported back as the
    // user's doing.
    QSignalBlocker quiet(button);
    button->setChecked(checked != 0);
}

void buttonShowDefault(win::WindowRecord& record, bool isDefault)
{
    if (auto* button = qobject_cast<QPushButton*>(widgetOf(record))) button->setDefault(isDefault);
}

void showListSelection(QListWidget* list, int selected);

// Items are compared by text, and the list is rebuilt only when they differ, so an unchanged list
// keeps its scroll position. Signals stay blocked through the rebuild and reselection, so none of
// it is reported as a user selection.
void listShowItems(win::WindowRecord& record, const std::vector<std::string>& items, int selected)
{
    auto* list = qobject_cast<QListWidget*>(widgetOf(record));
    if (!list) return;
    QSignalBlocker quiet(list);
    bool same = list->count() == static_cast<int>(items.size());
    for (int i = 0; same && i < list->count(); ++i)
        same = list->item(i)->text() == QString::fromStdString(items[static_cast<size_t>(i)]);
    if (!same) {
        list->clear();
        for (const std::string& item : items) list->addItem(QString::fromStdString(item));
    }
    showListSelection(list, selected);
}

// A negative index clears both the current row and the selection; otherwise it becomes the only
// selected row.
void showListSelection(QListWidget* list, int selected)
{
    list->setCurrentRow(selected, selected >= 0 ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Clear);
    if (selected < 0) list->clearSelection();
}

void listInsertItem(win::WindowRecord& record, int index, const std::string& text, int selected)
{
    auto* list = qobject_cast<QListWidget*>(widgetOf(record));
    if (!list) return;
    QSignalBlocker quiet(list);
    list->insertItem(index, QString::fromStdString(text));
    showListSelection(list, selected);
}

void listRemoveItem(win::WindowRecord& record, int index, int selected)
{
    auto* list = qobject_cast<QListWidget*>(widgetOf(record));
    if (!list) return;
    QSignalBlocker quiet(list);
    // takeItem gives nullptr for an index outside the list, and deleting that does nothing.
    delete list->takeItem(index);
    showListSelection(list, selected);
}

void sliderShow(win::WindowRecord& record, int position, int increments)
{
    auto* bar = qobject_cast<QProgressBar*>(widgetOf(record));
    if (!bar) return;
    // Positions run 0 to the number of increments; the last one shows the whole bar.
    bar->setRange(0, std::max(increments, 1));
    bar->setValue(std::clamp(position, 0, bar->maximum()));
}

std::string toolTipOf(win::WindowRecord& record)
{
    QWidget* widget = widgetOf(record);
    return widget ? widget->toolTip().toStdString() : std::string();
}

// This is what the widget shows, as Qt holds it: a cut label or button text, including '&'
// markers. The record's text is returned when there is no widget or it is of another kind.
std::string shownText(win::WindowRecord& record)
{
    QWidget* widget = widgetOf(record);
    if (!widget) return record.text;
    if (widget->isWindow()) return widget->windowTitle().toStdString();
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->text().toStdString();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text().toStdString();
    if (auto* group = qobject_cast<QGroupBox*>(widget)) return group->title().toStdString();
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text().toStdString();
    return record.text;
}

}  // namespace present
