-- The QR plate is sized W x H, with a line of text above its code and one
-- below, both on by default. A saved plate's SIZE is its W and its H, a square
-- plate is a rectangle, and its CAPTION is the line below. The defaults a
-- saved plate relied on (40 mm, no text) are written out, so no plate gains
-- text it was saved without.

CREATE TEMP TABLE plate_set AS
    SELECT DISTINCT param_set AS set_id, 1 AS own FROM item WHERE product = 'qr_plate'
    UNION
    SELECT DISTINCT retained_set, 0 FROM item WHERE product = 'qr_plate';

-- A numeric SIZE is also the height, where the set has none.
INSERT INTO param (set_id, key, position, kind, integer_value, real_value)
    SELECT p.set_id, 'H',
           (SELECT MAX(q.position) + 1 FROM param q WHERE q.set_id = p.set_id),
           p.kind, p.integer_value, p.real_value
    FROM param p
    WHERE p.key = 'SIZE' AND p.kind IN ('real', 'integer')
      AND p.set_id IN (SELECT set_id FROM plate_set)
      AND NOT EXISTS (SELECT 1 FROM param h WHERE h.set_id = p.set_id AND h.key = 'H');

-- SIZE becomes the width, whatever its kind, where the set has no W.
UPDATE param_element SET key = 'W'
    WHERE key = 'SIZE' AND set_id IN (SELECT set_id FROM plate_set)
      AND NOT EXISTS (SELECT 1 FROM param w WHERE w.set_id = param_element.set_id AND w.key = 'W');
UPDATE param SET key = 'W'
    WHERE key = 'SIZE' AND set_id IN (SELECT set_id FROM plate_set)
      AND NOT EXISTS (SELECT 1 FROM param w WHERE w.set_id = param.set_id AND w.key = 'W');

UPDATE param SET text_value = 'rectangle'
    WHERE key = 'SHAPE' AND kind = 'text' AND text_value = 'square'
      AND set_id IN (SELECT set_id FROM plate_set);

-- The caption is the line below the code, where the set has none.
UPDATE param_element SET key = 'BOTTOM_TEXT'
    WHERE key = 'CAPTION' AND set_id IN (SELECT set_id FROM plate_set)
      AND NOT EXISTS (SELECT 1 FROM param b WHERE b.set_id = param_element.set_id AND b.key = 'BOTTOM_TEXT');
UPDATE param SET key = 'BOTTOM_TEXT'
    WHERE key = 'CAPTION' AND set_id IN (SELECT set_id FROM plate_set)
      AND NOT EXISTS (SELECT 1 FROM param b WHERE b.set_id = param.set_id AND b.key = 'BOTTOM_TEXT');

-- The old defaults, in own sets only, appended in key order.
CREATE TEMP TABLE plate_base AS
    SELECT t.set_id AS set_id,
           (SELECT COALESCE(MAX(p.position) + 1, 0) FROM param p WHERE p.set_id = t.set_id) AS base
    FROM (SELECT DISTINCT set_id FROM plate_set WHERE own) t;

WITH plate_default (key, kind, real_value, text_value, rank) AS (
    VALUES ('BOTTOM_TEXT', 'text', NULL, '', 0),
           ('H', 'real', 40.0, NULL, 1),
           ('TOP_TEXT', 'text', NULL, '', 2),
           ('W', 'real', 40.0, NULL, 3)
)
INSERT INTO param (set_id, key, position, kind, real_value, text_value)
    SELECT b.set_id, d.key, b.base + d.rank, d.kind, d.real_value, d.text_value
    FROM plate_base b, plate_default d
    WHERE NOT EXISTS (SELECT 1 FROM param p WHERE p.set_id = b.set_id AND p.key = d.key);

DROP TABLE plate_base;
DROP TABLE plate_set;
