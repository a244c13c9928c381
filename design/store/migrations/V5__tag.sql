-- The hang tag and the bag tag become one product, the tag. A hang tag's
-- string hole and a bag tag's loop hole are the tag's HOLE, the loop inset its
-- HOLE_INSET, and a bag tag's FIELD_LINES ruled lines become that many blank
-- FIELDS entries. The tag's defaults are not a bag tag's, so the bag-tag
-- defaults an item relied on are written out: 85 x 45 mm, a 6 mm hole 8 mm
-- in, three lines.

-- Every set of a tag item: own or retained, hang or bag.
CREATE TEMP TABLE tag_set AS
    SELECT DISTINCT param_set AS set_id, 1 AS own, product = 'bag_tag' AS bag
    FROM item WHERE product IN ('hang_tag', 'bag_tag')
    UNION
    SELECT DISTINCT retained_set, 0, product = 'bag_tag'
    FROM item WHERE product IN ('hang_tag', 'bag_tag');

-- Renames, in own and retained sets alike; a list's entries move with it.
-- A rename onto a key the set already holds fails on the parameter key.
UPDATE param_element SET key = 'HOLE'
    WHERE key = 'STRING_HOLE' AND set_id IN (SELECT set_id FROM tag_set WHERE NOT bag);
UPDATE param SET key = 'HOLE'
    WHERE key = 'STRING_HOLE' AND set_id IN (SELECT set_id FROM tag_set WHERE NOT bag);
UPDATE param_element SET key = 'HOLE'
    WHERE key = 'LOOP_HOLE' AND set_id IN (SELECT set_id FROM tag_set WHERE bag);
UPDATE param SET key = 'HOLE'
    WHERE key = 'LOOP_HOLE' AND set_id IN (SELECT set_id FROM tag_set WHERE bag);
UPDATE param_element SET key = 'HOLE_INSET'
    WHERE key = 'LOOP_INSET' AND set_id IN (SELECT set_id FROM tag_set WHERE bag);
UPDATE param SET key = 'HOLE_INSET'
    WHERE key = 'LOOP_INSET' AND set_id IN (SELECT set_id FROM tag_set WHERE bag);

-- A bag tag's own set without FIELDS: the number of ruled lines, truncated
-- toward zero, 3 when FIELD_LINES is missing or not a number. A count from a
-- file sizes the list, so it is held to 1000 lines.
CREATE TEMP TABLE tag_fields AS
    SELECT t.set_id AS set_id,
           MIN(1000, COALESCE((SELECT CAST(COALESCE(p.real_value, p.integer_value) AS INTEGER)
                               FROM param p
                               WHERE p.set_id = t.set_id AND p.key = 'FIELD_LINES'
                                 AND p.kind IN ('real', 'integer')), 3)) AS lines
    FROM (SELECT DISTINCT set_id FROM tag_set WHERE own AND bag) t
    WHERE NOT EXISTS (SELECT 1 FROM param p WHERE p.set_id = t.set_id AND p.key = 'FIELDS');

DELETE FROM param_element
    WHERE key = 'FIELD_LINES' AND set_id IN (SELECT set_id FROM tag_fields);
DELETE FROM param
    WHERE key = 'FIELD_LINES' AND set_id IN (SELECT set_id FROM tag_fields);

INSERT INTO param (set_id, key, position, kind)
    SELECT f.set_id, 'FIELDS',
           (SELECT COALESCE(MAX(p.position) + 1, 0) FROM param p WHERE p.set_id = f.set_id), 'list'
    FROM tag_fields f;

WITH RECURSIVE entry (set_id, position, lines) AS (
    SELECT set_id, 0, lines FROM tag_fields WHERE lines > 0
    UNION ALL
    SELECT set_id, position + 1, lines FROM entry WHERE position + 1 < lines
)
INSERT INTO param_element (set_id, key, position, kind, text_value)
    SELECT set_id, 'FIELDS', position, 'text', '' FROM entry;

-- The bag-tag defaults, appended in key order after the set's last position.
CREATE TEMP TABLE tag_base AS
    SELECT t.set_id AS set_id,
           (SELECT COALESCE(MAX(p.position) + 1, 0) FROM param p WHERE p.set_id = t.set_id) AS base
    FROM (SELECT DISTINCT set_id FROM tag_set WHERE own AND bag) t;

WITH tag_default (key, value, rank) AS (
    VALUES ('HOLE', 6.0, 0), ('HOLE_INSET', 8.0, 1), ('L', 85.0, 2), ('W', 45.0, 3)
)
INSERT INTO param (set_id, key, position, kind, real_value)
    SELECT b.set_id, d.key, b.base + d.rank, 'real', d.value
    FROM tag_base b, tag_default d
    WHERE NOT EXISTS (SELECT 1 FROM param p WHERE p.set_id = b.set_id AND p.key = d.key);

UPDATE item SET product = 'tag' WHERE product IN ('hang_tag', 'bag_tag');

DROP TABLE tag_base;
DROP TABLE tag_fields;
DROP TABLE tag_set;
