#pragma once

#include <QLocale>
#include <QValidator>

#include <optional>

class QAbstractSpinBox;
class QLineEdit;

// Number entries of the whole program: the point and the decimal separator of the language the
// program runs in both separate the decimals, and no group separator is taken, so that "12,5"
// never becomes 125 through a comma read as a thousands separator. Any other separator is refused
// visibly: it stays in the box, marked, the value does not take it, and the box shows its value
// again when it is left or Enter is pressed. (Dropping the character alone would turn "12,5"
// into "125" just the same.) Letters are dropped as they are typed.
namespace NumberEntry {

// The language's separators, without group separators when shown or typed.
QLocale localeFor(const QString &language);

// Makes the language's locale the default one (every widget made afterwards takes it) and fits
// each spin box of the application, whoever made it, when it is first shown.
void use(const QString &language);

// A spin box fitted at once (one shown before use()). Typed text becomes its value on Enter or
// when the box is left, never halfway through the typing.
void fit(QAbstractSpinBox *box);

// A line edit that takes a number, fitted the same way; read its text with read().
void fit(QLineEdit *edit);

// The number in text, read with either decimal separator of locale; nothing for any other text,
// group separators included.
std::optional<double> read(const QString &text, const QLocale &locale = QLocale());

// Signs, digits and one decimal separator, either one; other separators make the text
// Intermediate, so that they stay visible instead of vanishing from between the digits.
class Validator : public QValidator
{
    Q_OBJECT

public:
    explicit Validator(QObject *parent = nullptr);
    State validate(QString &input, int &pos) const override;
};

} // namespace NumberEntry
