#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QWidget>

class QtAbstractPropertyManager;
class QtAbstractEditorFactoryBase;
class QTreeWidget;
class QTreeWidgetItem;

// A named property held by one manager, which keeps its value. Properties form a tree through
// their sub-properties; one property may show in several places. Deleted by its manager.
class QtProperty
{
public:
    virtual ~QtProperty();

    QtAbstractPropertyManager *propertyManager() const { return m_manager; }
    QString propertyName() const { return m_name; }
    void setPropertyName(const QString &name);
    QString toolTip() const { return m_toolTip; }
    void setToolTip(const QString &text);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    QString valueText() const;

    QList<QtProperty *> subProperties() const { return m_children; }
    void addSubProperty(QtProperty *property);
    void insertSubProperty(QtProperty *property, QtProperty *after);
    void removeSubProperty(QtProperty *property);

protected:
    explicit QtProperty(QtAbstractPropertyManager *manager);
    void propertyChanged();

private:
    friend class QtAbstractPropertyManager;
    QtAbstractPropertyManager *m_manager;
    QString m_name, m_toolTip;
    bool m_enabled = true;
    QList<QtProperty *> m_children;
    QList<QtProperty *> m_parents;
};

// Owns its properties and their values; tells browsers of every change.
class QtAbstractPropertyManager : public QObject
{
    Q_OBJECT
public:
    explicit QtAbstractPropertyManager(QObject *parent = nullptr);
    ~QtAbstractPropertyManager() override;

    QSet<QtProperty *> properties() const { return m_properties; }
    void clear();
    QtProperty *addProperty(const QString &name = QString());

signals:
    void propertyInserted(QtProperty *property, QtProperty *parent, QtProperty *after);
    void propertyChanged(QtProperty *property);
    void propertyRemoved(QtProperty *property, QtProperty *parent);
    void propertyDestroyed(QtProperty *property);

protected:
    virtual bool hasValue(const QtProperty *) const { return true; }
    virtual QString valueText(const QtProperty *) const { return {}; }
    virtual void initializeProperty(QtProperty *property) = 0;
    virtual void uninitializeProperty(QtProperty *) {}

private:
    friend class QtProperty;
    friend class QtTreePropertyBrowser;
    void destroyProperty(QtProperty *property);
    QSet<QtProperty *> m_properties;
};

// One place where a property shows in a browser.
class QtBrowserItem
{
public:
    QtProperty *property() const { return m_property; }
    QtBrowserItem *parent() const { return m_parent; }
    QList<QtBrowserItem *> children() const { return m_children; }

private:
    friend class QtTreePropertyBrowser;
    QtBrowserItem(QtProperty *property, QtBrowserItem *parent) : m_property(property), m_parent(parent) {}
    QtProperty *m_property;
    QtBrowserItem *m_parent;
    QList<QtBrowserItem *> m_children;
    QTreeWidgetItem *m_treeItem = nullptr;
};

// Makes the editor of a property when the user starts editing it.
class QtAbstractEditorFactoryBase : public QObject
{
    Q_OBJECT
public:
    explicit QtAbstractEditorFactoryBase(QObject *parent = nullptr) : QObject(parent) {}
    virtual QWidget *createEditor(QtProperty *property, QWidget *parent) = 0;
};

template <class Manager>
class QtAbstractEditorFactory : public QtAbstractEditorFactoryBase
{
public:
    explicit QtAbstractEditorFactory(QObject *parent = nullptr) : QtAbstractEditorFactoryBase(parent) {}
    QWidget *createEditor(QtProperty *property, QWidget *parent) override
    {
        auto *manager = qobject_cast<Manager *>(property->propertyManager());
        return manager ? createEditor(manager, property, parent) : nullptr;
    }

protected:
    virtual QWidget *createEditor(Manager *manager, QtProperty *property, QWidget *parent) = 0;
};

// Properties in two columns, name and value; groups fold. Editors are made on demand by the
// factory bound to the property's manager.
class QtTreePropertyBrowser : public QWidget
{
    Q_OBJECT
public:
    explicit QtTreePropertyBrowser(QWidget *parent = nullptr);
    ~QtTreePropertyBrowser() override;

    void setFactoryForManager(QtAbstractPropertyManager *manager, QtAbstractEditorFactoryBase *factory);
    QtAbstractEditorFactoryBase *factoryFor(QtProperty *property) const;

    QtBrowserItem *addProperty(QtProperty *property);
    QtBrowserItem *insertProperty(QtProperty *property, QtProperty *after);
    void removeProperty(QtProperty *property);
    void clear();
    QList<QtProperty *> properties() const { return m_topLevel; }
    QList<QtBrowserItem *> topLevelItems() const;
    QList<QtBrowserItem *> items(QtProperty *property) const { return m_items.value(property); }

    QtBrowserItem *currentItem() const { return m_current; }
    void setCurrentItem(QtBrowserItem *item);
    bool isExpanded(QtBrowserItem *item) const;
    void setExpanded(QtBrowserItem *item, bool expanded);
    // Opens the editor of the item's value, as a click on the value does.
    QWidget *editItem(QtBrowserItem *item);

    QTreeWidget *treeWidget() const { return m_tree; }
    QtBrowserItem *itemFor(QTreeWidgetItem *treeItem) const { return m_byTree.value(treeItem); }

signals:
    void currentItemChanged(QtBrowserItem *current);

private:
    friend class QtTreePropertyBrowserDelegate;
    QtBrowserItem *createItem(QtProperty *property, QtBrowserItem *parent, QtBrowserItem *after);
    void removeItem(QtBrowserItem *item);
    void forgetItem(QtBrowserItem *item);
    void updateItem(QtBrowserItem *item);
    void watch(QtAbstractPropertyManager *manager);
    void onInserted(QtProperty *property, QtProperty *parent, QtProperty *after);
    void onRemoved(QtProperty *property, QtProperty *parent);
    void onChanged(QtProperty *property);
    // The names' column widened to the longest name the open rows show, once the events of the
    // moment have passed: rows come in by the hundred.
    void fitNamesLater();

    QTreeWidget *m_tree;
    bool m_fitPending = false;
    QList<QtProperty *> m_topLevel;
    QHash<QtProperty *, QList<QtBrowserItem *>> m_items;
    QHash<QTreeWidgetItem *, QtBrowserItem *> m_byTree;
    QMap<QtAbstractPropertyManager *, QtAbstractEditorFactoryBase *> m_factories;
    QSet<QtAbstractPropertyManager *> m_watched;
    QtBrowserItem *m_current = nullptr;
    QPointer<QWidget> m_editor;            // the open editor, if any
    QtBrowserItem *m_editorItem = nullptr;
};
