#pragma once

#include "noise.h"
#include "strokefont.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <functional>
#include <vector>

// The cartographer's kit for the board pictures: terrain with relief, fields,
// woods, water, roads and rail, buildings, field works and lettering, drawn in
// the order a map is built up. Every random choice comes from the map's own
// seeded generator, so a map is the same on every run.
namespace assetgen {

using Points = std::vector<QPointF>;

// The colours and habits of one kind of country.
struct Terrain {
    QColor low, high;       // ground colour by height
    QColor dry;             // mixed in where the ground is drier
    QColor grain;           // faint speckle of the ground (alpha used)
    double relief = 0.55;   // strength of the hill shading
    double contourStep = 0; // height between contour lines, 0 for none
    QColor contour = QColor(120, 80, 40, 90);
    double snowLine = 9; // height above which the ground is snow
    QColor snow = QColor(246, 248, 252);
    QColor water = QColor(118, 168, 206), waterEdge = QColor(56, 96, 140);
    QColor shore = QColor(226, 210, 160);
    QColor wood = QColor(70, 112, 58), woodDark = QColor(42, 74, 38),
           woodLight = QColor(96, 138, 72);
    bool snowyWoods = false;
    QColor woodAlt; // a second kind of tree mixed in, if valid
    double woodAltShare = 0;
    std::vector<QColor> crops;
    QColor fieldGround = QColor(120, 140, 80); // hedges and balks between fields
    QColor road = QColor(250, 236, 180), roadCasing = QColor(96, 72, 52),
           track = QColor(120, 88, 56);
    QColor street = QColor(222, 216, 204);
    QColor builtUp = QColor(206, 196, 176);
    std::vector<QColor> roofs;
    double roofMix = 0; // share of city roofs in the roof colours
    QColor flatRoof = QColor(150, 148, 144);
    QColor ink = QColor(34, 30, 28), halo = QColor(250, 246, 234, 215);
    QColor waterInk = QColor(30, 76, 140);
    QColor keyInk = QColor(170, 20, 16);
};

enum class Road { Main, Secondary, Street, Track };
enum class Corner { TopLeft, TopRight, BottomLeft, BottomRight };

class MapKit {
  public:
    static constexpr int kWidth = 664, kHeight = 633;

    MapKit(const QString& name, const Terrain& terrain);

    Rng& rng() { return m_rng; }
    const Noise& noise() const { return m_noise; }
    const Terrain& style() const { return m_terrain; }
    QPainter& painter() { return m_painter; }

    // Terrain: height per pixel, about 0 (low) to 1 (high), coloured, shaded
    // from the north-west and, where the style asks, with contour lines.
    void ground(const std::function<double(double x, double y)>& height);
    double heightAt(double x, double y) const;
    // Noise helpers for height functions, in [0, 1].
    double fbm(double x, double y, double scale, int octaves = 5) const;
    // Distance from p to a polyline.
    static double distanceTo(const Points& line, QPointF p);

    // Shapes.
    static QPainterPath smooth(const Points& pts, bool closed = false);
    QPainterPath blob(QPointF centre, double rx, double ry, double roughness = 0.25,
                      double angleDeg = 0);
    static QPainterPath polygon(const Points& pts);

    // Land cover.
    void fields(const QPainterPath& region, double angleDeg, double minWidth = 26,
                double maxWidth = 58, double minLength = 44, double maxLength = 120);
    void woods(const QPainterPath& region, double crown = 4.2);
    void orchard(const QPainterPath& region, double angleDeg);
    void marsh(const QPainterPath& region);
    void area(const QPainterPath& region, const QColor& fill, const QColor& edge = Qt::transparent);

    // Water.
    void water(const QPainterPath& area, bool beach = false);
    void river(const Points& pts, double width);
    void ice(const QPainterPath& area);
    void frozenRiver(const Points& pts, double width);

    // Communications: queued and drawn together by network(), so that the
    // casings of crossing roads never cut through each other's fill. Woods
    // grown afterwards leave room for them.
    void road(const Points& pts, Road kind, bool smoothed = true);
    void rail(const Points& pts, bool smoothed = true);
    void network();
    void bridge(QPointF at, double angleDeg, double length = 20, double width = 9);

    // Buildings.
    void building(QPointF centre, double along, double depth, double angleDeg, bool flat = false,
                  QColor roof = QColor());
    void bigBuilding(const QPainterPath& outline, const QColor& roof);
    // Houses along both sides of a street (given as points, smoothed).
    void houses(const Points& street, double probability = 0.8, double setback = 6,
                bool flat = false, int sides = 2);
    // Scattered farmsteads or huts inside a region.
    void hamlet(const QPainterPath& region, int count);
    // City blocks on a rotated grid inside area, skipping anything already
    // built (so lay the streets and roads first).
    void cityBlocks(const QPainterPath& area, QPointF origin, double angleDeg, double blockW,
                    double blockH, double street, double ruin = 0, double park = 0.06);
    void rubble(const QPainterPath& region, int count);

    // Field works.
    void trench(const Points& pts);
    void tankDitch(const Points& pts);
    void bunker(QPointF at, double size = 7);
    void craters(const QPainterPath& region, int count);
    void runway(QPointF a, QPointF b, double width);

    // Lettering.
    void label(QPointF at, const QString& text, double size = 8, Align align = Align::Centre,
               bool italic = false, QColor ink = QColor());
    void waterLabel(QPointF at, const QString& text, double size = 8, double angleDeg = 0);
    // A key position: a lettered badge and its name beside it.
    void keyPoint(QPointF at, const QString& tag, const QString& name,
                  QPointF labelOffset = QPointF(12, 4), Align align = Align::Left);

    // Grid, north arrow, title cartouche and neat line; returns the picture.
    QImage finish(Corner titleCorner);

    // True when nothing solid (water, a road, a building) covers this spot.
    bool isFree(QPointF p) const;
    bool isFreeRect(QPointF centre, double along, double depth, double angleDeg) const;

  private:
    void block(const QPainterPath& shape);
    void drawRoad(const QPainterPath& path, Road kind, int pass);

    QString m_name;
    Terrain m_terrain;
    Rng m_rng;
    Noise m_noise;
    QImage m_image;
    QImage m_blocked; // white where water, roads and buildings lie
    std::vector<float> m_height;
    QPainter m_painter;
    struct Link {
        QPainterPath path;
        Road kind;
        bool rail;
    };
    std::vector<Link> m_links;
};

} // namespace assetgen
