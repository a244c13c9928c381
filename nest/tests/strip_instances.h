// Strip-packing instances of the public ESICUP set (ALBANO, SWIM, SHIRTS,
// TROUSERS) in their own units, and a JAKOBS1 board whose layout can bring two
// parts within about 1.8e-6 of area of sharing. The ESICUP strips' fixed width
// runs along the items' y axis and their open length along x, as in the
// instances and the layouts behind the published densities: with half turns
// only, a strip read the other way round is another problem (TROUSERS' legs
// would lie across it, short of the published density). The JAKOBS1 board
// keeps its fixed width along x and its own `length`; the others' is ample.
// Every item may take half turns, JAKOBS1's quarter turns too; no spacing, no
// margin. The best published densities at 20 minutes of search are kept
// beside them (part area over the fixed width times the used length).
#pragma once

#include <cmath>
#include <memory>
#include <vector>

#include "geometry/point.h"
#include "geometry/polygon.h"
#include "nest/records.h"

namespace kolvo::nest::test {

struct StripItem {
  int demand = 1;
  bool quarter_turns = false;
  std::vector<geometry::Point> outer;
  std::vector<std::vector<geometry::Point>> holes = {};
};

struct StripInstance {
  const char* name = "";
  double fixed_width = 0;
  double length = 0;
  double best_density = 0;  // published, or the densest of our own searches for a drawn instance
  std::vector<StripItem> items;
  bool width_along_y = true;  // the fixed width's axis; the open length along the other
};

inline StripInstance albano_instance() {
  return {"strip_albano", 4900.0, 29018.221088435374, 0.8947,
          {
              {2, false, {{0.0, 86.0}, {966.0, 142.0}, {1983.0, 0.0}, {2185.0, 238.0}, {2734.0, 217.0}, {3000.0, 767.0}, {2819.0, 900.0}, {2819.0, 1360.0}, {3000.0, 1493.0}, {2734.0, 2043.0}, {2185.0, 2022.0}, {1983.0, 2260.0}, {966.0, 2118.0}, {0.0, 2174.0}}},
              {2, false, {{0.0, 0.0}, {3034.0, 0.0}, {3034.0, 261.0}, {0.0, 261.0}}},
              {4, false, {{0.0, 173.0}, {1761.0, 0.0}, {2183.0, 650.0}, {2183.0, 1010.0}, {1761.0, 1660.0}, {0.0, 1487.0}}},
              {4, false, {{74.0, 0.0}, {870.0, 119.0}, {1666.0, 0.0}, {1740.0, 125.0}, {870.0, 305.0}, {0.0, 125.0}}},
              {4, false, {{0.0, 0.0}, {411.0, 65.0}, {800.0, 0.0}, {1189.0, 65.0}, {1600.0, 0.0}, {1500.0, 368.0}, {800.0, 286.0}, {100.0, 368.0}}},
              {4, false, {{0.0, 0.0}, {936.0, 0.0}, {936.0, 659.0}, {0.0, 659.0}}},
              {2, false, {{56.0, 73.0}, {1066.0, 143.0}, {1891.0, 0.0}, {2186.0, 288.0}, {2573.0, 241.0}, {2676.0, 926.0}, {2594.0, 1366.0}, {0.0, 1366.0}}},
              {2, false, {{0.0, 0.0}, {2499.0, 0.0}, {2705.0, 387.0}, {2622.0, 934.0}, {2148.0, 967.0}, {1920.0, 1152.0}, {1061.0, 1059.0}, {0.0, 1125.0}}},
          }};
}

inline StripInstance swim_instance() {
  return {"strip_swim", 5752.0, 14745.609521765413, 0.7826,
          {
              {3, false, {{0.0, 0.0}, {-5.0, -321.0}, {1.0, -642.0}, {151.0, -660.0}, {259.0, -691.0}, {423.0, -738.0}, {547.0, -770.0}, {680.0, -801.0}, {858.0, -837.0}, {988.0, -682.0}, {1075.0, -620.0}, {1211.0, -553.0}, {1319.0, -527.0}, {1481.0, -526.0}, {1597.0, -540.0}, {1737.0, -564.0}, {1719.0, -440.0}, {1708.0, -317.0}, {1718.0, -194.0}, {1736.0, -70.0}, {1596.0, -95.0}, {1480.0, -109.0}, {1318.0, -109.0}, {1210.0, -83.0}, {1074.0, -17.0}, {986.0, 45.0}, {856.0, 199.0}, {678.0, 162.0}, {545.0, 131.0}, {421.0, 98.0}, {257.0, 50.0}, {149.0, 19.0}}},
              {6, false, {{0.0, 0.0}, {8.0, -148.0}, {26.962264, -299.698113}, {68.443477, -462.432101}, {179.0, -449.0}, {288.0, -446.0}, {401.0, -463.0}, {548.0, -497.0}, {764.01571, -545.561671}, {805.0, -350.0}, {887.0, -196.0}, {755.0, -176.0}, {655.0, -155.0}, {523.0, -121.0}, {272.0, -52.0}, {117.453306, -11.877301}}},
              {6, false, {{-159.0, -185.0}, {-328.0, -228.0}, {-474.0, -262.0}, {-694.846154, -307.571429}, {-806.645161, -359.478111}, {-532.0, -384.0}, {-408.0, -400.0}, {-215.0, -443.0}, {-77.0, -501.0}, {130.0, -620.0}, {264.0, -589.0}, {477.871841, -543.849278}, {652.512195, -485.041812}, {766.0, -431.0}, {893.0, -362.0}, {1115.0, -258.0}, {1125.0, -131.0}, {1133.0, -7.0}, {940.0, 23.0}, {792.0, 45.0}, {680.0, 59.0}, {524.0, 70.0}, {357.526316, 70.0}, {181.0, 44.0}, {0.952833, 4.181876}}},
              {6, false, {{0.0, 0.0}, {8.0, -172.0}, {309.0, -166.0}, {484.0, -165.0}, {616.0, -167.0}, {718.0, -172.0}, {876.0, -194.0}, {1031.0, -248.0}, {1351.454902, -111.096798}, {1209.0, -57.0}, {1048.970624, -6.821297}, {909.0, 16.0}, {785.0, 26.0}, {668.0, 29.0}, {511.0, 26.0}, {213.0, 14.0}}},
              {6, false, {{0.0, 0.0}, {33.96, -142.915}, {77.0, -268.0}, {89.0, -388.0}, {-826.0, -439.0}, {-824.0, -598.0}, {39.0, -607.0}, {169.0, -650.0}, {209.0, -800.0}, {251.0, -940.0}, {371.0, -924.0}, {354.0, -726.0}, {348.0, -610.0}, {350.0, -412.0}, {360.0, -264.0}, {382.0, -94.0}, {488.691229, 232.112814}, {352.0, 54.0}, {217.0, 0.0}}},
              {3, false, {{0.0, -7.222222}, {129.8, -36.066667}, {306.884615, 22.961538}, {495.0, 110.0}, {616.0, 172.0}, {737.0, 238.0}, {855.0, 290.0}, {959.0, 313.0}, {1071.0, 306.0}, {1275.0, 255.0}, {1260.0, 394.0}, {1250.0, 499.0}, {1260.0, 606.0}, {1275.0, 745.0}, {1071.0, 694.0}, {959.0, 687.0}, {855.0, 710.0}, {737.0, 762.0}, {616.0, 828.0}, {495.0, 890.0}, {306.884615, 977.038462}, {129.8, 1036.066667}, {0.0, 1007.222222}}},
              {3, false, {{0.0, 0.0}, {-4.0, -123.0}, {-8.0, -291.0}, {-17.0, -454.0}, {-40.0, -620.0}, {119.0, -619.0}, {246.0, -538.0}, {352.0, -501.0}, {492.0, -458.0}, {647.0, -416.0}, {766.0, -369.0}, {913.0, -302.0}, {1061.0, -224.0}, {1046.0, -100.0}, {1037.0, 2.0}, {1061.0, 224.0}, {913.0, 302.0}, {766.0, 369.0}, {647.0, 416.0}, {492.0, 458.0}, {352.0, 501.0}, {246.0, 538.0}, {119.0, 619.0}, {-40.0, 620.0}, {-17.0, 454.0}, {-8.0, 291.0}, {-4.0, 123.0}}},
              {6, false, {{-76.0, -85.0}, {-178.0, -200.0}, {-270.0, -306.0}, {-412.0, -374.0}, {-958.0, -383.0}, {-954.0, -543.0}, {-366.0, -560.0}, {-269.0, -659.0}, {-90.0, -708.0}, {-4.0, -539.0}, {40.0, -443.0}, {94.0, -312.0}, {140.238095, -190.31746}, {189.0, -42.0}, {4.52434, 5.060117}}},
              {6, false, {{-135.873563, -80.448276}, {-238.052817, -203.06338}, {-240.878156, -366.933041}, {-197.360681, -485.880805}, {-114.328444, -625.617985}, {-32.885135, -555.033784}, {58.285714, -445.0}, {118.142857, -305.333333}, {108.699029, -151.084142}, {7.1138, 13.387181}}},
              {3, false, {{-175.388889, -72.479532}, {-304.0, -151.0}, {-407.0, -193.0}, {-510.0, -208.0}, {-673.0, -192.0}, {-790.0, -169.0}, {-990.0, -124.0}, {-1029.0, -292.0}, {-760.0, -353.0}, {-531.0, -404.0}, {-413.0, -430.0}, {-288.0, -510.0}, {-252.0, -700.0}, {-252.0, -862.0}, {-274.0, -1015.0}, {-533.0, -1157.0}, {-762.0, -1207.0}, {-1031.0, -1267.0}, {-993.0, -1435.0}, {-793.0, -1391.0}, {-675.0, -1368.0}, {-512.0, -1353.0}, {-409.0, -1368.0}, {-307.0, -1411.0}, {-180.411765, -1488.285449}, {6.421687, -1568.918833}, {319.0, -1499.0}, {270.0, -1290.0}, {248.0, -1143.0}, {241.0, -922.0}, {242.0, -782.0}, {242.0, -642.0}, {246.0, -494.0}, {257.0, -358.0}, {322.0, -65.0}, {15.847507, 8.041056}}},
          }};
}

inline StripInstance shirts_instance() {
  return {"strip_shirts", 40.0, 180.0, 0.8966,
          {
              {8, false, {{0.0, 0.0}, {7.0, 1.0}, {7.0, 5.0}, {0.0, 7.0}, {-1.0, 5.0}, {-1.0, 4.0}, {-2.0, 3.0}, {-1.0, 2.0}}},
              {8, false, {{0.0, 0.0}, {11.0, 0.0}, {12.0, 2.0}, {11.0, 3.0}, {11.0, 5.0}, {10.0, 6.0}, {6.0, 5.0}, {3.0, 6.0}, {0.0, 5.0}, {-1.0, 3.0}}},
              {8, false, {{0.0, 0.0}, {3.0, 0.0}, {3.0, -1.0}, {5.0, 0.0}, {8.0, 0.0}, {11.0, -1.0}, {12.0, 4.0}, {11.0, 8.0}, {7.0, 7.0}, {0.0, 7.0}}},
              {15, false, {{0.0, 0.0}, {4.0, 0.0}, {4.0, 2.0}, {3.0, 3.0}, {0.0, 3.0}}},
              {15, false, {{0.0, 0.0}, {8.0, 0.0}, {7.0, 1.0}, {1.0, 1.0}}},
              {15, false, {{0.0, 0.0}, {4.0, 0.0}, {4.0, 1.0}, {0.0, 1.0}}},
              {15, false, {{0.0, 0.0}, {3.0, 0.0}, {3.0, 1.0}, {0.0, 1.0}}},
              {15, false, {{0.0, 0.0}, {8.0, 0.0}, {8.0, 2.0}, {6.0, 2.0}, {4.0, 1.0}, {3.0, 1.0}, {2.0, 2.0}, {-1.0, 2.0}}},
          }};
}

inline StripInstance trousers_instance() {
  return {"strip_trousers", 79.0, 726.0126582278481, 0.9173,
          {
              {8, false, {{0.0, 0.0}, {12.0, -1.0}, {14.0, -3.0}, {24.0, 0.0}, {33.0, 1.0}, {59.0, 2.0}, {59.0, 13.0}, {4.0, 13.0}, {4.0, 8.0}, {2.0, 5.0}, {0.0, 5.0}}},
              {8, false, {{0.0, 0.0}, {0.0, -14.0}, {27.0, -17.0}, {37.0, -20.0}, {41.0, -22.0}, {47.0, -19.0}, {56.0, -16.0}, {56.0, 0.0}}},
              {1, false, {{0.0, 0.0}, {57.0, 0.0}, {57.0, 5.0}, {0.0, 5.0}}},
              {1, false, {{0.0, 0.0}, {52.0, 0.0}, {52.0, 5.0}, {0.0, 5.0}}},
              {1, false, {{0.0, 0.0}, {44.0, 0.0}, {44.0, 5.0}, {0.0, 5.0}}},
              {1, false, {{0.0, 0.0}, {42.0, 0.0}, {42.0, 5.0}, {0.0, 5.0}}},
              {8, false, {{0.0, 0.0}, {21.0, 0.0}, {21.0, 2.0}, {0.0, 2.0}}},
              {8, false, {{0.0, 0.0}, {15.0, 4.0}, {13.0, 7.0}, {0.0, 6.0}}},
              {1, false, {{0.0, 0.0}, {15.0, 1.0}, {15.0, 4.0}, {0.0, 4.0}}},
              {1, false, {{0.0, 0.0}, {14.0, 0.0}, {14.0, 5.0}, {0.0, 5.0}}},
              {1, false, {{0.0, 0.0}, {14.0, 1.0}, {14.0, 4.0}, {0.0, 4.0}}},
              {1, false, {{0.0, 0.0}, {13.0, 0.0}, {13.0, 5.0}, {0.0, 5.0}}},
              {2, false, {{0.0, 0.0}, {13.0, 1.0}, {13.0, 4.0}, {0.0, 4.0}}},
              {2, false, {{0.0, 0.0}, {12.0, 0.0}, {12.0, 5.0}, {0.0, 5.0}}},
              {8, false, {{0.0, 0.0}, {4.0, 2.0}, {6.0, 10.0}, {4.0, 11.0}, {-4.0, 11.0}, {-6.0, 10.0}, {-4.0, 2.0}}},
              {8, false, {{0.0, 0.0}, {3.0, -2.0}, {8.0, 0.0}, {8.0, 8.0}, {2.0, 8.0}}},
              {4, false, {{0.0, 0.0}, {2.0, 1.0}, {3.0, 6.0}, {2.0, 7.0}, {-2.0, 7.0}, {-3.0, 6.0}, {-2.0, 1.0}}},
          }};
}

inline StripInstance jakobs1_overlap_instance() {
  return {"bis_strip_jakobs1", 40.004, 12.783210121084945, 0,
          {
              {1, true, {{0.0, 0.0}, {2.0, 0.0}, {0.0, 2.0}}},
              {1, true, {{0.0, 0.0}, {3.0, 0.0}, {0.0, 3.0}}},
              {1, true, {{0.0, 0.0}, {4.0, 0.0}, {0.0, 4.0}}},
              {1, true, {{5.0, 0.0}, {5.0, 5.0}, {0.0, 5.0}}},
              {1, true, {{0.0, 3.0}, {6.0, 0.0}, {6.0, 3.0}}},
              {1, true, {{0.0, 4.0}, {7.0, 0.0}, {7.0, 4.0}}},
              {1, true, {{0.0, 0.0}, {5.0, 0.0}, {5.0, 3.0}, {3.0, 3.0}, {3.0, 5.0}, {0.0, 5.0}}},
              {1, true, {{0.0, 0.0}, {4.0, 0.0}, {4.0, 1.0}, {2.0, 1.0}, {2.0, 4.0}, {0.0, 4.0}}},
              {1, true, {{0.0, 0.0}, {6.0, 0.0}, {6.0, 3.0}, {4.0, 3.0}, {4.0, 6.0}, {0.0, 6.0}}},
              {1, true, {{0.0, 0.0}, {5.0, 0.0}, {5.0, 2.0}, {3.0, 2.0}, {3.0, 1.0}, {0.0, 1.0}}},
              {1, true, {{0.0, 0.0}, {4.0, 0.0}, {4.0, 2.0}, {3.0, 2.0}, {3.0, 1.0}, {0.0, 1.0}}},
              {1, true, {{0.0, 0.0}, {6.0, 0.0}, {6.0, 3.0}, {4.0, 3.0}, {4.0, 6.0}, {0.0, 6.0}}},
              {1, true, {{0.0, 0.0}, {6.0, 0.0}, {6.0, 6.0}, {0.0, 6.0}}},
              {1, true, {{0.0, 0.0}, {5.0, 0.0}, {5.0, 5.0}, {0.0, 5.0}}},
              {1, true, {{0.0, 0.0}, {4.0, 0.0}, {4.0, 4.0}, {0.0, 4.0}}},
              {1, true, {{2.0, 0.0}, {4.0, 0.0}, {4.0, 2.0}, {6.0, 2.0}, {6.0, 4.0}, {4.0, 4.0}, {4.0, 6.0}, {2.0, 6.0}, {2.0, 4.0}, {0.0, 4.0}, {0.0, 2.0}, {2.0, 2.0}}},
              {1, true, {{1.0, 0.0}, {2.0, 0.0}, {2.0, 1.0}, {3.0, 1.0}, {3.0, 2.0}, {2.0, 2.0}, {2.0, 3.0}, {1.0, 3.0}, {1.0, 2.0}, {0.0, 2.0}, {0.0, 1.0}, {1.0, 1.0}}},
              {1, true, {{2.0, 0.0}, {4.0, 0.0}, {4.0, 2.0}, {6.0, 2.0}, {6.0, 4.0}, {4.0, 4.0}, {4.0, 6.0}, {2.0, 6.0}, {2.0, 4.0}, {0.0, 4.0}, {0.0, 2.0}, {2.0, 2.0}}},
              {1, true, {{1.0, 0.0}, {2.0, 0.0}, {2.0, 1.0}, {3.0, 1.0}, {3.0, 2.0}, {2.0, 2.0}, {2.0, 3.0}, {1.0, 3.0}, {1.0, 2.0}, {0.0, 2.0}, {0.0, 1.0}, {1.0, 1.0}}},
              {1, true, {{0.0, 0.0}, {6.0, 0.0}, {6.0, 3.0}, {0.0, 3.0}}},
              {1, true, {{0.0, 0.0}, {1.0, 0.0}, {1.0, 4.0}, {0.0, 4.0}}},
              {1, true, {{0.0, 0.0}, {5.0, 0.0}, {5.0, 2.0}, {0.0, 2.0}}},
              {1, true, {{2.0, 0.0}, {4.0, 0.0}, {6.0, 2.0}, {6.0, 4.0}, {4.0, 6.0}, {2.0, 6.0}, {0.0, 4.0}, {0.0, 2.0}}},
              {1, true, {{3.0, 0.0}, {6.0, 0.0}, {8.0, 2.0}, {8.0, 4.0}, {6.0, 6.0}, {3.0, 6.0}, {0.0, 4.0}, {0.0, 2.0}}},
              {1, true, {{0.0, 1.0}, {2.0, 0.0}, {4.0, 0.0}, {6.0, 1.0}, {6.0, 2.0}, {4.0, 3.0}, {2.0, 3.0}, {0.0, 2.0}}},
          },
          false};
}

// JAKOBS1's 25 parts (the board above) as the strip they come from: 40 across,
// quarter turns allowed; the best published length is 11.0 (density 0.8909).
inline StripInstance jakobs1_instance() {
  StripInstance strip = jakobs1_overlap_instance();
  strip.name = "strip_jakobs1";
  strip.fixed_width = 40;
  strip.length = 160;
  strip.best_density = 0.8909;
  strip.width_along_y = true;
  return strip;
}

// Instances drawn to the statistics of the rest of the ESICUP strip family,
// with no published density: `best_density` is the densest layout any of our
// searches found (the benchmark at ten times the compaction's bound over seeds
// 0-2, and every run at the shipped bound). The frames' pile is never
// compacted (a part has holes). Every length is at least 2.5 times the fixed
// width, so the nest takes them as strips.

// Few small convex parts, quarter turns: 12 triangles to pentagons 7 to 16
// across on a strip 38 wide.
inline StripInstance fu_like_instance() {
  return {"strip_fu_like", 38.0, 120.0, 0.8763,
          {
              {1, true, {{0, 0}, {12, 0}, {12, 8}, {0, 8}}},
              {1, true, {{0, 0}, {10, 0}, {5, 9}}},
              {1, true, {{0, 0}, {14, 0}, {14, 6}, {4, 10}}},
              {1, true, {{0, 0}, {9, 0}, {12, 5}, {6, 11}, {0, 7}}},
              {1, true, {{0, 0}, {8, 0}, {8, 12}, {0, 8}}},
              {1, true, {{0, 0}, {11, 2}, {9, 10}, {1, 9}}},
              {1, true, {{0, 0}, {16, 0}, {8, 7}}},
              {1, true, {{0, 0}, {7, 0}, {10, 4}, {7, 8}, {0, 8}}},
              {1, true, {{0, 0}, {13, 0}, {10, 6}, {3, 6}}},
              {1, true, {{0, 0}, {6, 0}, {6, 14}, {0, 10}}},
              {1, true, {{2, 0}, {10, 0}, {12, 5}, {6, 9}, {0, 5}}},
              {1, true, {{0, 0}, {9, 3}, {4, 12}}},
          }};
}

// Ten kinds of mildly concave parts, three copies each, half turns only, on a
// strip 60 wide.
inline StripInstance dagli_like_instance() {
  return {"strip_dagli_like", 60.0, 180.0, 0.8647,
          {
              {3, false, {{0, 0}, {18, 0}, {18, 6}, {12, 6}, {12, 10}, {0, 10}}},
              {3, false, {{0, 0}, {14, 0}, {16, 7}, {10, 12}, {2, 11}, {-1, 5}}},
              {3, false, {{0, 0}, {20, 0}, {20, 8}, {14, 8}, {10, 4}, {6, 8}, {0, 8}}},
              {3, false, {{0, 0}, {9, 0}, {12, 4}, {12, 14}, {0, 14}, {3, 7}}},
              {3, false, {{0, 0}, {16, 2}, {15, 9}, {6, 11}, {0, 6}}},
              {3, false, {{0, 0}, {22, 0}, {22, 5}, {0, 5}}},
              {3, false, {{0, 0}, {8, 0}, {8, 4}, {12, 4}, {12, 12}, {0, 12}}},
              {3, false, {{0, 0}, {15, 0}, {11, 9}, {4, 9}}},
              {3, false, {{0, 0}, {10, 0}, {10, 10}, {7, 10}, {5, 6}, {3, 10}, {0, 10}}},
              {3, false, {{0, 0}, {13, 0}, {17, 6}, {13, 12}, {0, 12}, {4, 6}}},
          }};
}

// Strongly concave parts (U, L, T, Z, E, crosses, arrows), 20 of nine kinds,
// quarter turns, on a strip 2550 wide.
inline StripInstance mao_like_instance() {
  return {"strip_mao_like", 2550.0, 7000.0, 0.8039,
          {
              {3, true, {{0, 0}, {1200, 0}, {1200, 700}, {950, 700}, {950, 250}, {250, 250}, {250, 700}, {0, 700}}},
              {3, true, {{0, 0}, {1400, 0}, {1400, 300}, {300, 300}, {300, 900}, {0, 900}}},
              {2, true, {{0, 0}, {1000, 0}, {1000, 300}, {650, 300}, {650, 1000}, {350, 1000}, {350, 300}, {0, 300}}},
              {2, true, {{0, 0}, {900, 100}, {1000, 800}, {700, 800}, {650, 350}, {250, 300}, {200, 800}, {0, 700}}},
              {2, true, {{0, 0}, {800, 0}, {800, 250}, {1300, 250}, {1300, 550}, {500, 550}, {500, 300}, {0, 300}}},
              {2, true, {{0, 0}, {1100, 0}, {1300, 500}, {900, 900}, {100, 800}}},
              {2, true, {{0, 0}, {900, 0}, {900, 200}, {300, 200}, {300, 350}, {700, 350}, {700, 550}, {300, 550},
                         {300, 700}, {900, 700}, {900, 900}, {0, 900}}},
              {2, true, {{300, 0}, {600, 0}, {600, 300}, {900, 300}, {900, 600}, {600, 600}, {600, 900}, {300, 900},
                         {300, 600}, {0, 600}, {0, 300}, {300, 300}}},
              {2, true, {{0, 200}, {700, 200}, {700, 0}, {1100, 400}, {700, 800}, {700, 600}, {0, 600}}},
          }};
}

// Garment-like parts of six to eight corners, some concave, 24 of eight
// kinds, quarter turns, on a strip 104 wide.
inline StripInstance marques_like_instance() {
  return {"strip_marques_like", 104.0, 300.0, 0.8675,
          {
              {3, true, {{0, 0}, {30, 0}, {34, 8}, {30, 18}, {20, 22}, {10, 20}, {0, 14}}},
              {3, true, {{0, 0}, {36, 4}, {38, 14}, {30, 22}, {20, 18}, {8, 20}, {0, 12}}},
              {3, true, {{0, 0}, {24, 0}, {28, 10}, {24, 20}, {14, 16}, {4, 20}, {0, 10}}},
              {3, true, {{0, 0}, {18, 0}, {18, 30}, {12, 34}, {6, 30}, {0, 34}}},
              {3, true, {{0, 0}, {40, 0}, {40, 8}, {26, 12}, {14, 12}, {0, 8}}},
              {3, true, {{0, 0}, {16, 0}, {22, 12}, {16, 24}, {0, 24}, {6, 12}}},
              {3, true, {{0, 0}, {28, 2}, {30, 16}, {16, 20}, {2, 16}, {8, 8}}},
              {3, true, {{0, 0}, {20, 0}, {20, 6}, {26, 6}, {26, 18}, {0, 18}}},
          }};
}

// Many copies of four small concave and convex kinds (43 parts: hats,
// crosses, L-shapes, triangles), half turns only, on a strip 40 wide.
inline StripInstance shapes_like_instance() {
  return {"strip_shapes_like", 40.0, 150.0, 0.8445,
          {
              {15, false, {{0, 0}, {8, 0}, {8, 3}, {6, 3}, {6, 5}, {2, 5}, {2, 3}, {0, 3}}},
              {7, false, {{2, 0}, {4, 0}, {4, 2}, {6, 2}, {6, 4}, {4, 4}, {4, 6}, {2, 6}, {2, 4}, {0, 4}, {0, 2}, {2, 2}}},
              {9, false, {{0, 0}, {8, 0}, {8, 2}, {2, 2}, {2, 6}, {0, 6}}},
              {12, false, {{0, 0}, {6, 0}, {3, 4}}},
          }};
}

// Long thin parts: bars, tapered slats, thin triangles, bent bars and
// arched bands 40 to 70 long and 3 to 8 thick, 32 of them, half turns
// only, on a strip 100 wide.
inline StripInstance slats_like_instance() {
  return {"strip_slats_like", 100.0, 400.0, 0.7917,
          {
              {6, false, {{0, 0}, {60, 0}, {60, 4}, {0, 4}}},
              {6, false, {{0, 0}, {45, 0}, {45, 5}, {0, 5}}},
              {6, false, {{0, 0}, {70, 0}, {70, 3}, {0, 6}}},
              {6, false, {{0, 0}, {40, 0}, {0, 8}}},
              {4, false, {{0, 0}, {50, 0}, {50, 4}, {4, 4}, {4, 30}, {0, 30}}},
              {4, false, {{0, 0}, {8, 9}, {18, 15}, {30, 17}, {42, 15}, {52, 9}, {60, 0}, {55, 0}, {48, 6},
                          {39, 10.5}, {30, 12}, {21, 10.5}, {12, 6}, {5, 0}}},
          }};
}

// Frames with square and oblong holes, and the small parts that fit in them,
// quarter turns, on a strip 50 wide: 24 parts.
inline StripInstance frames_like_instance() {
  return {"strip_frames_like", 50.0, 250.0, 0.7975,
          {
              {6, true, {{0, 0}, {20, 0}, {20, 20}, {0, 20}}, {{{4, 4}, {16, 4}, {16, 16}, {4, 16}}}},
              {4, true, {{0, 0}, {30, 0}, {30, 14}, {0, 14}}, {{{3, 3}, {27, 3}, {27, 11}, {3, 11}}}},
              {6, true, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
              {4, true, {{0, 0}, {22, 0}, {22, 6}, {0, 6}}},
              {4, true, {{0, 0}, {14, 0}, {7, 9}}},
          }};
}

// Drawn beside the ones above and held out of the compaction's tuning, each
// record the densest of six compaction seeds (the shipped one and 1 to 5):
// many parts (90 small convex ones, quarter turns, on a strip 30 wide).
inline StripInstance many_small_like_instance() {
  return {"strip_many_small_like", 30.0, 160.0, 0.8762,
          {
              {18, true, {{0, 0}, {6, 0}, {6, 4}, {0, 4}}},
              {16, true, {{0, 0}, {5, 0}, {2, 5}}},
              {14, true, {{0, 0}, {7, 0}, {8, 3}, {4, 6}, {0, 4}}},
              {14, true, {{0, 0}, {4, 0}, {6, 4}, {0, 3}}},
              {14, true, {{0, 0}, {9, 0}, {9, 3}, {0, 3}}},
              {14, true, {{1, 0}, {5, 0}, {6, 3}, {3, 5}, {0, 3}}},
          }};
}

// Deep notches: U-shapes, combs of four teeth and forks whose notches take
// another's arm, 18 parts, half turns only, on a strip 120 wide.
inline StripInstance deep_notch_like_instance() {
  return {"strip_deep_notch_like", 120.0, 500.0, 0.7295,
          {
              {6, false, {{0, 0}, {40, 0}, {40, 36}, {30, 36}, {30, 8}, {10, 8}, {10, 36}, {0, 36}}},
              {6, false, {{0, 0}, {56, 0}, {56, 30}, {48, 30}, {48, 8}, {36, 8}, {36, 30}, {28, 30}, {28, 8},
                          {20, 8}, {20, 30}, {8, 30}, {8, 8}, {0, 8}}},
              {6, false, {{0, 0}, {12, 0}, {12, 20}, {30, 20}, {30, 28}, {12, 28}, {12, 40}, {0, 40}}},
          }};
}

// Parts of unlike proportions: long bars 80 x 6 and 60 x 4, squares and
// near-squares, 28 parts, half turns only, on a strip 90 wide.
inline StripInstance long_and_square_like_instance() {
  return {"strip_long_and_square_like", 90.0, 400.0, 0.9123,
          {
              {6, false, {{0, 0}, {80, 0}, {80, 6}, {0, 6}}},
              {6, false, {{0, 0}, {60, 0}, {60, 4}, {0, 4}}},
              {8, false, {{0, 0}, {20, 0}, {20, 20}, {0, 20}}},
              {8, false, {{0, 0}, {14, 0}, {16, 12}, {0, 14}}},
          }};
}

// Plates and L-shapes that fit the strip well only quarter-turned: 32 x 10
// plates, 30 x 22 L-shapes and 18 x 12 tabs on a strip 42 wide, 30 parts.
inline StripInstance turned_like_instance() {
  return {"strip_turned_like", 42.0, 420.0, 0.9437,
          {
              {10, true, {{0, 0}, {32, 0}, {32, 10}, {0, 10}}},
              {10, true, {{0, 0}, {30, 0}, {30, 8}, {8, 8}, {8, 22}, {0, 22}}},
              {10, true, {{0, 0}, {18, 0}, {18, 12}, {0, 12}}},
          }};
}

// The instance's parts, each copy its own part, ids from 0 in item order.
inline std::vector<NestPart> strip_instance_parts(const StripInstance& instance) {
  std::vector<NestPart> parts;
  for (const StripItem& item : instance.items) {
    const auto outline = std::make_shared<const geometry::Polygon>(*geometry::Polygon::create(item.outer));
    std::vector<geometry::Polygon> hole_rings;
    for (const auto& hole : item.holes) hole_rings.push_back(*geometry::Polygon::create(hole));
    const auto holes = std::make_shared<const std::vector<geometry::Polygon>>(std::move(hole_rings));
    for (int c = 0; c < item.demand; ++c) {
      NestPart p;
      p.outline = outline;
      p.holes = holes;
      p.id = static_cast<std::int32_t>(parts.size());
      p.may_quarter_turn = item.quarter_turns;
      parts.push_back(std::move(p));
    }
  }
  return parts;
}

// A board of the strip's fixed width and the given length along the other
// axis, no spacing, no margin.
inline NestOptions strip_instance_board(const StripInstance& instance, double length) {
  NestOptions options;
  options.board_width = instance.width_along_y ? length : instance.fixed_width;  // along x
  options.board_length = instance.width_along_y ? instance.fixed_width : length;  // along y
  return options;
}

// How far along the strip's open length the parts of the first board reach.
inline double strip_used_length(const StripInstance& instance, const std::vector<NestPart>& parts,
                                const NestResult& result) {
  double far = 0;
  if (result.boards.empty()) return 0;
  for (const Placement& p : result.boards.front().placements) {
    const auto& b = parts[static_cast<std::size_t>(p.part)].outline->bounds();
    const double x_extent = p.turns % 2 == 0 ? b.max_x - b.min_x : b.max_y - b.min_y;
    const double y_extent = p.turns % 2 == 0 ? b.max_y - b.min_y : b.max_x - b.min_x;
    far = std::fmax(far, instance.width_along_y ? p.x + x_extent : p.y + y_extent);
  }
  return far;
}

inline double strip_parts_area(const std::vector<NestPart>& parts) {
  double area = 0;
  for (const NestPart& p : parts) {
    area += std::fabs(p.outline->signed_area());
    for (const geometry::Polygon& hole : *p.holes) area -= std::fabs(hole.signed_area());
  }
  return area;
}

}  // namespace kolvo::nest::test
