#pragma once

#include <memory>

class MesureScene;
class QWidget;

// What every optional page of the dock knows: its place in the dock's page selector, the main
// view and the scene it works on. Pages are widgets of different kinds (panels, tool bars), so
// this is a plain base beside their widget base.
class DockPage
{
public:
    DockPage(int pageIndex, QWidget* view, MesureScene* scene)
        : m_pageIndex(pageIndex), m_view(view), m_scene(scene)
    {
    }
    virtual ~DockPage() = default;

    int pageIndex() const { return m_pageIndex; }
    QWidget* mainView() const { return m_view; }
    MesureScene* scene() const { return m_scene; }

    // The page selector moved to the page of the given index (this page's or another's).
    virtual void tabSelectionChanged(int index) = 0;

protected:
    bool isCurrentPage(int index) const { return index == m_pageIndex; }

    // What the page does as the operator enters it and as he leaves it for another.
    virtual void onSelectedFromTab() {}
    virtual void onUnSelectedFromTab() {}
    // Enters the page when the selector moved to it, leaves it when it moved to another.
    void enterOrLeave(int index)
    {
        if (isCurrentPage(index))
            onSelectedFromTab();
        else
            onUnSelectedFromTab();
    }

    // The host the main window gives, or else a default one the page keeps in own: pages are
    // also made without a main window.
    template <class Host>
    static Host* givenOrOwn(Host* given, std::unique_ptr<Host>& own)
    {
        if (!given) {
            own = std::make_unique<Host>();
            given = own.get();
        }
        return given;
    }

private:
    int m_pageIndex = -1;
    QWidget* m_view = nullptr;
    MesureScene* m_scene = nullptr;
};
