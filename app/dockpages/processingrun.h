#pragma once

#include "autopointparams.h"
#include "mesuresobjet.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

// Opaque greys 0..255, carried by every 8-bit picture the program hands to a processing.
extern QList<QRgb> grayColorTable;
// Fills grayColorTable once.
void fillGrayColorTable();

class AbstractBaseItem;
class cvProcessing;
class MesureScene;
class ProcessHost;
class QToolButton;

// Runs a processing or a detection on the scene's picture for the process panel: the settings
// step, the run with the panel's limits, the detection's items with their rows, and the crop. It
// changes the scene and says what became of a run; the panel's buttons and mode stay the
// panel's, so a run is driven without the tool bar.
class ProcessingRun
{
public:
    // The scene may be null (nothing then runs); the host must outlive the run. Fills the grey table.
    ProcessingRun(MesureScene* scene, ProcessHost* host);

    // What a run left: nothing (no scene; for a failed detection, the count text of nothing kept),
    // the detection's items (with the count text for the operator when the result type is known),
    // a new picture of the scene, or a failed filter with the picture kept (with the reason: the
    // text of what the processing threw, else its status).
    enum class Outcome { Nothing, Items, Picture, Failed };
    struct Result
    {
        Outcome outcome = Outcome::Nothing;
        std::optional<QString> told;
    };

    // A filter with settings shows its result as its preview: its run only ends the settings.
    static bool previewIsTheResult(cvProcessing& processing);

    // The settings step: cancelPicture becomes the scene's picture, and the processing's panel is
    // opened beside the run button on a copy of it.
    void commonSettings(cvProcessing& processing, QToolButton* runButton, QImage& cancelPicture);
    // Runs on the scene's picture, which cancelPicture becomes first. A filter's result replaces
    // the picture and cancelPicture then holds the one from before; a detection adds its items.
    Result commonOperate(cvProcessing* processing, QImage& cancelPicture, bool gray);
    // The items of the result lists as the result type says (a value of the processing's result
    // types, 0x4000 set or not); the scene back in "Select". Empty for an unknown type.
    std::optional<QString> createDetectionItems(int resultType);
    // The regions where the picture and a reference of its size differ, as shapes.
    std::optional<QString> placeDifference(QImage picture, QImage reference);
    // The scene's picture cut to a crop frame's box, in whole pixels of even sizes; its items go.
    void applyCrop(const QRectF& box);

    // The creation record of the last run; its map holds the values the run was given and found.
    const _AUTOPOINTPARAMS& creationParams() const { return m_params; }

private:
    void fillRunValues(bool gray);
    // Adds a created item to the scene, measured when asked, with its row; a hole's is named so and
    // shows no label.
    void placeDetectionItem(AbstractBaseItem* item, bool measure, bool hole = false);
    // Whether the run said that object is a hole ("HOLE%i").
    bool isHole(qsizetype object) const;
    // The counts of a detection that kept nothing: the regions it says the minimum area left out.
    QString nothingFoundText() const;
    // "200 regions: 128 kept, 72 over the object limit (Config: #Objects)"
    static QString detectionCountsText(qsizetype regions, qsizetype kept, qsizetype underArea, qsizetype overLimit);

    MesureScene* m_scene = nullptr;
    ProcessHost* m_host = nullptr;
    // Result lists of the last run.
    QList<QPointF> m_sizes;
    QList<QPointF> m_points;
    QList<QColor> m_colours;
    QList<_mesuresObjet> m_measures;
    // Creation record of the detection's items; its map holds the values of a run.
    _AUTOPOINTPARAMS m_params;
    // Items the current detection run has made.
    qsizetype m_itemsMade = 0;
};
