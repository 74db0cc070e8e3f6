#include "numberentry.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSpinBox>

namespace {

const char markProperty[] = "numberEntryRefused";
const char watchName[] = "numberEntryWatch";

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Characters that separate decimals or group digits in one language or another. Where they are
// not taken they stay visible and refused: dropped, they would join the digits around them. Other
// characters (letters) are dropped as they are typed.
bool isSeparatorLike(QChar c)
{
    static const QString separators = QStringLiteral(".,' \u00A0\u202F\u2019\u066B\u066C");
    return separators.contains(c);
}

// What a spin box's text holds between its prefix and its suffix.
struct Parts
{
    qsizetype begin = 0;
    qsizetype end = 0;
};

Parts numberPart(const QAbstractSpinBox *box, const QString &text)
{
    QString prefix, suffix;
    if (auto *d = qobject_cast<const QDoubleSpinBox *>(box)) {
        prefix = d->prefix();
        suffix = d->suffix();
    } else if (auto *i = qobject_cast<const QSpinBox *>(box)) {
        prefix = i->prefix();
        suffix = i->suffix();
    }
    Parts p{0, text.size()};
    if (!prefix.isEmpty() && text.startsWith(prefix))
        p.begin = prefix.size();
    if (!suffix.isEmpty() && text.endsWith(suffix) && text.size() - suffix.size() >= p.begin)
        p.end = text.size() - suffix.size();
    return p;
}

bool hasDecimals(const QAbstractSpinBox *box)
{
    auto *d = qobject_cast<const QDoubleSpinBox *>(box);
    return d && d->decimals() > 0;
}

// Maps the point to the box's decimal separator; true when the text holds anything but signs,
// digits and (with decimals) the separator, or more than one separator.
bool mapAndRefuse(const QAbstractSpinBox *box, QString &text)
{
    if (!box->specialValueText().isEmpty() && text == box->specialValueText())
        return false;
    const bool decimals = hasDecimals(box);
    const QString point = box->locale().decimalPoint();
    const Parts p = numberPart(box, text);
    int separators = 0;
    for (qsizetype i = p.begin; i < p.end; ++i) {
        const QChar c = text.at(i);
        if (isAsciiDigit(c) || c == QLatin1Char('+') || c == QLatin1Char('-'))
            continue;
        if (decimals && point.size() == 1 && (c == QLatin1Char('.') || c == point.at(0))) {
            text[i] = point.at(0);
            ++separators;
            continue;
        }
        if (isSeparatorLike(c) || (point.size() == 1 && c == point.at(0)))
            return true;
    }
    return separators > 1;
}

// Stands before a spin box's own validator: the box itself would drop group separators and take
// the rest ("12,5" as 125), and its validator drops a refused key, which joins the digits around it.
class SpinBoxGuard : public QValidator
{
public:
    SpinBoxGuard(QAbstractSpinBox *box, const QValidator *own)
        : QValidator(box)
        , m_box(box)
        , m_own(own)
    {
    }

    State validate(QString &input, int &pos) const override
    {
        if (mapAndRefuse(m_box, input))
            return Intermediate;
        return m_own ? m_own->validate(input, pos) : Acceptable;
    }

    void fixup(QString &input) const override
    {
        if (m_own)
            m_own->fixup(input);
    }

private:
    QAbstractSpinBox *m_box;
    const QValidator *m_own;
};

void mark(QLineEdit *edit, bool refused)
{
    if (edit->property(markProperty).toBool() == refused)
        return;
    edit->setProperty(markProperty, refused);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Text, refused ? QColor(Qt::red) : QApplication::palette(edit).color(QPalette::Text));
    edit->setPalette(palette);
}

QLineEdit *editOf(QAbstractSpinBox *box)
{
    return box->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
}

// Gives refused text back its value before the spin box reads it (Enter, leaving the box).
class SpinBoxWatch : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Polish:
            if (auto *box = qobject_cast<QAbstractSpinBox *>(watched))
                NumberEntry::fit(box);
            break;
        case QEvent::KeyPress: {
            // Enter on refused text only shows the value again: a dialog does not take it as its
            // answer.
            const int key = static_cast<QKeyEvent *>(event)->key();
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && restoreRefused(watched)) {
                // The edit ends as Enter ends it in the box itself: whoever follows the box's
                // state (a dialog's OK button, greyed while the text was refused) hears of it.
                emit static_cast<QAbstractSpinBox *>(watched)->editingFinished();
                return true;
            }
            break;
        }
        case QEvent::FocusOut:
            restoreRefused(watched);
            break;
        default:
            break;
        }
        return false;
    }

    static bool restoreRefused(QObject *watched)
    {
        auto *box = qobject_cast<QAbstractSpinBox *>(watched);
        QLineEdit *edit = box ? editOf(box) : nullptr;
        if (!edit || !edit->property(markProperty).toBool())
            return false;
        // Setting the value it has writes its text anew (its signals blocked) and emits nothing.
        if (auto *d = qobject_cast<QDoubleSpinBox *>(box))
            d->setValue(d->value());
        else if (auto *i = qobject_cast<QSpinBox *>(box))
            i->setValue(i->value());
        mark(edit, false);
        return true;
    }
};

// The same for a line edit: the text it had when it took the focus comes back when it is left,
// or Enter is pressed, with refused text.
class LineEditWatch : public QObject
{
public:
    explicit LineEditWatch(QLineEdit *edit)
        : QObject(edit)
        , m_kept(edit->text())
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *edit = qobject_cast<QLineEdit *>(watched);
        if (!edit)
            return false;
        const bool enter = event->type() == QEvent::KeyPress
            && (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Return
                || static_cast<QKeyEvent *>(event)->key() == Qt::Key_Enter);
        if (event->type() == QEvent::FocusIn) {
            m_kept = edit->text();
        } else if (event->type() == QEvent::FocusOut || enter) {
            const bool refused = edit->property(markProperty).toBool();
            if (refused)
                edit->setText(m_kept);
            m_kept = edit->text();
            return enter && refused;
        }
        return false;
    }

    void changed(QLineEdit *edit)
    {
        QString text = edit->text();
        int pos = 0;
        const bool refused = !text.isEmpty() && edit->validator()
            && edit->validator()->validate(text, pos) != QValidator::Acceptable
            && text != QLatin1String("+") && text != QLatin1String("-");
        mark(edit, refused);
        // Text the program sets is the one to come back to.
        if (!edit->hasFocus())
            m_kept = text;
    }

private:
    QString m_kept;
};

} // namespace

namespace NumberEntry {

QLocale localeFor(const QString &language)
{
    QLocale locale(language);
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return locale;
}

void use(const QString &language)
{
    QLocale::setDefault(localeFor(language));
    if (!qApp || qApp->findChild<QObject *>(QLatin1String(watchName), Qt::FindDirectChildrenOnly))
        return;
    auto *watch = new SpinBoxWatch(qApp);
    watch->setObjectName(QLatin1String(watchName));
    qApp->installEventFilter(watch);
}

void fit(QAbstractSpinBox *box)
{
    if (!box || (!qobject_cast<QDoubleSpinBox *>(box) && !qobject_cast<QSpinBox *>(box)))
        return;
    QLineEdit *edit = editOf(box);
    if (!edit || dynamic_cast<const SpinBoxGuard *>(edit->validator()))
        return;
    box->setKeyboardTracking(false);
    edit->setValidator(new SpinBoxGuard(box, edit->validator()));
    QObject::connect(edit, &QLineEdit::textChanged, box, [box, edit](const QString &text) {
        QString copy = text;
        mark(edit, mapAndRefuse(box, copy));
    });
    // Without the application's watch (a box fitted alone) the box watches itself.
    if (!qApp || !qApp->findChild<QObject *>(QLatin1String(watchName), Qt::FindDirectChildrenOnly)) {
        auto *watch = new SpinBoxWatch(box);
        box->installEventFilter(watch);
    }
}

void fit(QLineEdit *edit)
{
    if (!edit || dynamic_cast<const Validator *>(edit->validator()))
        return;
    edit->setValidator(new Validator(edit));
    auto *watch = new LineEditWatch(edit);
    edit->installEventFilter(watch);
    QObject::connect(edit, &QLineEdit::textChanged, watch, [watch, edit] { watch->changed(edit); });
}

std::optional<double> read(const QString &text, const QLocale &locale)
{
    const QString point = locale.decimalPoint();
    QString plain = text.trimmed();
    if (plain.isEmpty())
        return std::nullopt;
    for (qsizetype i = 0; i < plain.size(); ++i) {
        const QChar c = plain.at(i);
        if (isAsciiDigit(c))
            continue;
        if ((c == QLatin1Char('+') || c == QLatin1Char('-')) && i == 0)
            continue;
        if (c == QLatin1Char('.') || point == QString(c)) {
            plain[i] = QLatin1Char('.');
            continue;
        }
        return std::nullopt;
    }
    bool ok = false;
    const double value = QLocale::c().toDouble(plain, &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

Validator::Validator(QObject *parent)
    : QValidator(parent)
{
}

QValidator::State Validator::validate(QString &input, int &) const
{
    const QString point = locale().decimalPoint();
    for (const QChar c : std::as_const(input))
        if (!isAsciiDigit(c) && c != QLatin1Char('+') && c != QLatin1Char('-') && !isSeparatorLike(c)
            && point != QString(c))
            return Invalid;
    if (input.isEmpty())
        return Intermediate;
    return read(input, locale()) ? Acceptable : Intermediate;
}

} // namespace NumberEntry
