/*
 * Shows one camera's nodes in a Qt property browser and passes the user's edits on. The host layer
 * creates it, sets the callbacks, then calls connectCamera and OnRefreshProp with the same running
 * value; the filter has to be there first to be asked while the tree is filled. Typed managers
 * hold the values, factories supply the editors, and m_nodeMap leads from a property back to its
 * camera node.
 */
#pragma once

#include "gainmira.h"
#include "hostcallback.h"
#include "vuvo/vuvo.h"

#include <QDialog>

#include <atomic>
#include <map>
#include <memory>

namespace Ui { class CPropertiesDlg; }
// Only pointers to these types appear below, so users of this header need no property browser
// headers.
class QtBrowserItem;
class QtProperty;
class QtTreePropertyBrowser;
class QtBoolPropertyManager;
class QtIntPropertyManager;
class QtDoublePropertyManager;
class QtStringPropertyManager;
class QtEnumPropertyManager;
class QtGroupPropertyManager;
class QtCheckBoxFactory;
class QtSpinBoxFactory;
class QtDoubleSpinBoxFactory;
class QtLineEditFactory;
class QtEnumEditorFactory;

// The properties window over a camera's GenICam tree: categories become groups, values become
// typed properties with the camera's range, commands a two-entry choice. Edits go to the camera
// and, when it takes them, to the host's callback; a refused value returns to the camera's.
class CPropertiesDlg : public QDialog
{
    Q_OBJECT
public:
    CPropertiesDlg(int visibilityLevel, int expandState);
    // Defined out of line because unique_ptr can delete the form only where Ui::CPropertiesDlg is
    // a complete type.
    ~CPropertiesDlg() override;

    void connectCamera(CameraRecord *camera, int running);
    void disconnectCamera(const void *token);
    void setUpdateCallback(ParameterUpdateCallback callback, void *context);
    void setFilterCallback(ParameterFilterCallback callback, void *context);
    void selectVisibility(int level);

    // For tests and the host interface.
    QtTreePropertyBrowser *browser() const { return m_browser; }
    // Lends the form; the dialog keeps ownership and the pointer dies with it.
    Ui::CPropertiesDlg *form() const { return m_form.get(); }
    QtProperty *findProperty(const QString &name) const;
    QtIntPropertyManager *intManager() const { return m_intManager; }
    QtDoublePropertyManager *doubleManager() const { return m_doubleManager; }
    QtBoolPropertyManager *boolManager() const { return m_boolManager; }
    QtStringPropertyManager *stringManager() const { return m_stringManager; }
    QtEnumPropertyManager *enumManager() const { return m_enumManager; }

public slots:
    void OnRefreshProp(int iRunning);
    void OnVisibilityChanged(int index);
    void SetExpandState(int bState);

private slots:
    void DoRefreshProp();
    void currentParamWidgetChanged(int currentItem);
    void BoolValueChanged(QtProperty *property, bool value);
    // Takes 64 bits, like the value the host's callback receives, so large camera integers are not
    // cut to int.
    void IntValueChanged(QtProperty *property, qint64 value);
    void FloatValueChanged(QtProperty *property, double value);
    void EnumValueChanged(QtProperty *property, int value);
    void StringValueChanged(QtProperty *property, const QString &value);
    void UpdateNodeItem(QtBrowserItem *item);

private:
    // The defaults describe a node not yet read: unknown type, empty name. The name lies inside
    // the struct, so a copy carries its own text.
    struct NodeInfo
    {
        int32_t type = VUVO_NODE_UNKNOWN;
        int32_t access = 0;
        int32_t visibility = 0;
        char name[VUVO_NAME_SIZE] = {};
    };

    VuvoCamera handle() const;
    bool readInfo(VuvoNode node, NodeInfo &info) const;
    void fillDeviceInfo();
    void clearTree();
    void buildTree();
    void addCategory(QtProperty *parent, VuvoNode node, const NodeInfo &info);
    void addNode(QtProperty *parent, VuvoNode node, const NodeInfo &info);
    void loadProperty(QtProperty *property);
    void loadProperty(QtProperty *property, VuvoNode node, const NodeInfo &info);
    void loadAll(QtProperty *property);
    VuvoNode nodeOf(QtProperty *property) const;
    bool passesFilter(const NodeInfo &info) const;
    // The last four arguments follow the order of ParameterUpdateCallback after the node name.
    void written(QtProperty *property, int32_t result, int kind, const QByteArray &text, double number, int64_t value);
    void appendLine(const QString &line);

    std::unique_ptr<Ui::CPropertiesDlg> m_form;
    // The host owns the record, which may be a local variable there; null means no camera.
    CameraRecord *m_camera = nullptr;
    VuvoNode m_rootNode = 0;
    int m_running = 0;
    int m_visibilityLevel = 0;
    int m_expandState = 0;
    // Both callbacks start empty and must be tested before a call, since a host may pass null.
    HostCallback<ParameterUpdateCallback> m_update;
    HostCallback<ParameterFilterCallback> m_filter;
    QtTreePropertyBrowser *m_browser = nullptr;
    QtBoolPropertyManager *m_boolManager = nullptr;
    QtIntPropertyManager *m_intManager = nullptr;
    QtDoublePropertyManager *m_doubleManager = nullptr;
    QtStringPropertyManager *m_stringManager = nullptr;
    QtEnumPropertyManager *m_enumManager = nullptr;
    QtGroupPropertyManager *m_groupManager = nullptr;
    QtCheckBoxFactory *m_checkBoxFactory = nullptr;
    QtSpinBoxFactory *m_spinBoxFactory = nullptr;
    QtDoubleSpinBoxFactory *m_doubleSpinBoxFactory = nullptr;
    QtLineEditFactory *m_lineEditFactory = nullptr;
    QtEnumEditorFactory *m_enumEditorFactory = nullptr;
    std::atomic<int> m_busy{0};
    // Keys are plain addresses and own nothing: an entry must go when its property is deleted, or
    // a later property at the same address would find the wrong node.
    std::map<QtProperty *, VuvoNode> m_nodeMap;
};
