#pragma once

#include <QList>
#include <QPointF>

#include <opencv2/core.hpp>

#include <vector>

// Appends the Douglas-Peucker reduction of a traced contour to polygon, as the polygon
// detections hand their outlines on.
void contourToPolygon(const std::vector<cv::Point>& contour, QList<QPointF>& polygon, double epsilon,
                      bool closed);
