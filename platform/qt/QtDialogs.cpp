// Message boxes, the font chooser and the help window. None of them runs a
// loop of its own: each is shown and reports back through its callback,
// while the window services run their loop.
#include "../win/Presentation.h"

#include "../Gpi.h"
#include "../WinWindows.h"
#include "../win/TestHooks.h"
#include "../win/WindowRecord.h"
#include "QtWidgetHandles.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace present {

namespace {

struct BoxState {
    AnswerCallback callback;
    void* context;
    ULONG style;
    bool answered = false;
};

std::map<QMessageBox*, BoxState> boxes;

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

void finish(QMessageBox* box, ULONG answer)
{
    auto found = boxes.find(box);
    if (found == boxes.end() || found->second.answered) return;
    BoxState state = found->second;
    boxes.erase(found);
    box->hide();
    box->deleteLater();
    state.callback(state.context, answer);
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

void* showMessageBox(const std::string& caption, const std::string& text, ULONG style, bool modal,
                     AnswerCallback callback, void* context)
{
    auto* box = new QMessageBox;
    box->setWindowFlags(DIALOG_WINDOW_FLAGS);
    box->setWindowTitle(QString::fromUtf8(caption.c_str()));
    box->setText(QString::fromUtf8(text.c_str()));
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
    // The box of the UI thread holds every other window; a box of another
    // thread holds none, and takes input while the UI thread waits.
    box->setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
    box->setProperty(FOREIGN_BOX_PROPERTY, !modal);
    boxes[box] = BoxState{callback, context, style};
    QObject::connect(box, &QMessageBox::buttonClicked, [box](QAbstractButton* button) {
        finish(box, answerFor(box->standardButton(button)));
    });
    QObject::connect(box, &QMessageBox::finished, [box, style](int) { finish(box, escapeAnswer(style)); });
    box->show();
    box->raise();
    box->activateWindow();
    testhooks::messageBoxShown(box);
    return box;
}

void closeMessageBox(void* box, ULONG answer) { finish(static_cast<QMessageBox*>(box), answer); }

void* showFontDialog(const std::string& title, const std::string& preview, const std::string& family,
                     double pointSize, FontCallback callback, void* context)
{
    auto* chooser = new FontChooser(title, preview, family, pointSize, callback, context);
    placeOverOwner(chooser, QApplication::activeWindow());
    chooser->show();
    chooser->raise();
    return chooser;
}

void showHelpWindow(win::WindowRecord& instance, const std::string& title, const std::string& panelTitle,
                    const std::string& body)
{
    QTextBrowser*& window = helpWindows[instance.hwnd];
    if (!window) {
        window = new QTextBrowser;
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
