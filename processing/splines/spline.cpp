/*
 * Turns points into cubic pieces and evaluates them. Both rebuild overloads only pack their input
 * into nodes; build() then orders, merges and solves, and leaves one node per distinct x with the
 * coefficients of the interval to its right. f() relies on that strictly rising order to find its
 * interval by binary search.
 */
#include "spline.h"

#include <algorithm>
#include <cmath>

Spline::Spline(const QList<QPointF>& points)
{
    rebuild(points);
}

Spline::Spline(const double* x, const double* y, int count)
{
    rebuild(x, y, count);
}

void Spline::release()
{
    // Only for objects made with new, and the caller must not touch the pointer afterwards.
    delete this;
}

void Spline::rebuild(const QList<QPointF>& points)
{
    std::vector<Node> nodes;
    nodes.reserve(size_t(points.size()));
    for (const QPointF& p : points) {
        Node node;
        node.x = p.x();
        node.a = p.y();
        nodes.push_back(node);
    }
    build(std::move(nodes));
}

void Spline::rebuild(const double* x, const double* y, int count)
{
    std::vector<Node> nodes;
    // Null arrays or a count below 1 leave the list empty, so the old curve is replaced by the
    // constant 0.
    if (x && y && count > 0) {
        nodes.resize(size_t(count));
        for (int j = 0; j < count; ++j) {
            nodes[size_t(j)].x = x[j];
            nodes[size_t(j)].a = y[j];
        }
    }
    build(std::move(nodes));
}

void Spline::build(std::vector<Node> nodes)
{
    // Sorting needs an order: x values that are not numbers have none.
    nodes.erase(std::remove_if(nodes.begin(), nodes.end(),
                               [](const Node& node) { return std::isnan(node.x); }),
                nodes.end());
    std::stable_sort(nodes.begin(), nodes.end(),
                     [](const Node& l, const Node& r) { return l.x < r.x; });
    // Equal x would divide by a zero interval.
    std::vector<Node> merged;
    for (size_t i = 0; i < nodes.size();) {
        size_t j = i;
        double sum = 0;
        // Points (1, 2) and (1, 4) become one node (1, 3). With NaN gone the first comparison
        // holds, so j moves past i and the outer loop advances.
        for (; j < nodes.size() && nodes[j].x == nodes[i].x; ++j)
            sum += nodes[j].a;
        Node node;
        node.x = nodes[i].x;
        node.a = sum / double(j - i);
        merged.push_back(node);
        i = j;
    }
    m_nodes.swap(merged);
    const int n = int(m_nodes.size()) - 1;
    if (n < 1)
        return;

    const size_t count = size_t(n) + 1;
    std::vector<double> h(count - 1), alpha(count), mu(count), z(count);
    auto a = [this](int j) { return m_nodes[size_t(j)].a; };
    auto x = [this](int j) { return m_nodes[size_t(j)].x; };
    for (int j = 0; j < n; ++j)
        h[size_t(j)] = x(j + 1) - x(j);
    for (int j = 1; j < n; ++j)
        alpha[size_t(j)] = 3 * (a(j + 1) - a(j)) / h[size_t(j)]
                           - 3 * (a(j) - a(j - 1)) / h[size_t(j - 1)];
    for (int j = 1; j < n; ++j) {
        // Forward sweep of a tridiagonal system for c, half the second derivative. mu[0] and z[0]
        // stay 0, which makes c vanish at the first node. Points (0, 0), (1, 1), (2, 0) give alpha
        // = -6, l = 4, z = -1.5.
        const double l = 2 * (x(j + 1) - x(j - 1)) - h[size_t(j - 1)] * mu[size_t(j - 1)];
        mu[size_t(j)] = h[size_t(j)] / l;
        z[size_t(j)] = (alpha[size_t(j)] - h[size_t(j - 1)] * z[size_t(j - 1)]) / l;
    }
    m_nodes[size_t(n)].c = 0;
    // Runs backwards because each c needs its right neighbour's. The same points give c = -1.5 in
    // the middle, and b = 1.5, d = -0.5 for the first interval, so f(0.5) = 0.6875.
    for (int j = n - 1; j >= 0; --j) {
        Node& node = m_nodes[size_t(j)];
        const Node& next = m_nodes[size_t(j + 1)];
        const double hj = h[size_t(j)];
        node.c = z[size_t(j)] - mu[size_t(j)] * next.c;
        node.b = (next.a - node.a) / hj - hj * (next.c + 2 * node.c) / 3;
        node.d = (next.c - node.c) / (3 * hj);
    }
}

double Spline::f(double x) const
{
    if (m_nodes.empty())
        return 0;
    if (m_nodes.size() == 1)
        return m_nodes.front().a;
    // The first node from index 1 on beyond x starts the interval after ours; past the last
    // node the last interval is used.
    const auto beyond = std::upper_bound(m_nodes.begin() + 1, m_nodes.end(), x,
                                         [](double v, const Node& node) { return v < node.x; });
    // With nodes at 0, 1, 2, x = 1.5 finds node 2 and uses interval 1; x = -1 finds node 1 and
    // uses interval 0. Starting the search at index 1 keeps the subtraction from going below zero.
    const size_t j = beyond == m_nodes.end() ? m_nodes.size() - 2
                                             : size_t(beyond - m_nodes.begin()) - 1;
    const Node& node = m_nodes[j];
    const double t = x - node.x;
    return ((node.d * t + node.c) * t + node.b) * t + node.a;
}
