#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QStackedWidget;

// The dock's page selector: a combo box naming the pages of a stack, between two logos.
class OxDockWidget : public QWidget
{
    Q_OBJECT
public:
    explicit OxDockWidget(QWidget *parent = nullptr);
    ~OxDockWidget() override;

    int insertPage(int index, QWidget *page, QString title);
    // The page stays the caller's.
    void removePage(int index);
    int count() const;
    int indexOf(QWidget *page) const;
    int currentIndex() const;
    QString pageTitle(int index) const;
    QWidget *pageAt(int index) const;

public slots:
    void setCurrentIndex(int index);

signals:
    void currentChanged(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void setupUi();
    // The lower logo gives its room to the current page when the page would be cut without it,
    // and comes back when there is room again.
    void fitLowerLogo();

    QComboBox *cbSelector = nullptr;
    QStackedWidget *stackedWidget = nullptr;
    QLabel *label = nullptr;
    QLabel *label_2 = nullptr;
};
