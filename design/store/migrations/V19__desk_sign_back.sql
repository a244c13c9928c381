-- A desk sign's back is the front's sign, a sign of its own, blank or vented.
-- A saved sign whose labelled back gave text of its own (BACK_TEXT or
-- BACK_TEXT2) is a back of its own, set as the front was: its height,
-- second-line size, font and images copied from the front's, so it opens
-- engraved as it was saved. Own sets only.

CREATE TEMP TABLE own_back AS
    SELECT DISTINCT i.param_set AS set_id
    FROM item i
    WHERE i.product = 'desk_sign'
      AND NOT EXISTS (SELECT 1 FROM param p
                      WHERE p.set_id = i.param_set AND p.key = 'BACK'
                        AND p.kind = 'text' AND p.text_value <> 'label')
      AND EXISTS (SELECT 1 FROM param p
                  WHERE p.set_id = i.param_set AND p.key IN ('BACK_TEXT', 'BACK_TEXT2')
                    AND p.kind = 'text' AND trim(p.text_value) <> '');

-- An existing BACK of any kind becomes the text "own"; a missing one is appended.
DELETE FROM param_element WHERE key = 'BACK' AND set_id IN (SELECT set_id FROM own_back);
UPDATE param SET kind = 'text', integer_value = NULL, real_value = NULL, text_value = 'own', asset_key = NULL
    WHERE key = 'BACK' AND set_id IN (SELECT set_id FROM own_back);
INSERT INTO param (set_id, key, position, kind, text_value)
    SELECT o.set_id, 'BACK',
           (SELECT COALESCE(MAX(p.position) + 1, 0) FROM param p WHERE p.set_id = o.set_id), 'text', 'own'
    FROM own_back o
    WHERE NOT EXISTS (SELECT 1 FROM param p WHERE p.set_id = o.set_id AND p.key = 'BACK');

-- The front's keys copied to the back's where the back has none, with their
-- kind and value (a list with its entries), appended in front-key order.
CREATE TEMP TABLE back_copy AS
    SELECT o.set_id AS set_id, c.front AS front, c.back AS back, c.rank AS rank,
           (SELECT COALESCE(MAX(p.position) + 1, 0) FROM param p WHERE p.set_id = o.set_id) AS base
    FROM own_back o,
         (SELECT 'FONT' AS front, 'BACK_FONT' AS back, 0 AS rank
          UNION ALL SELECT 'IMAGE_LEFT', 'BACK_IMAGE_LEFT', 1
          UNION ALL SELECT 'IMAGE_RIGHT', 'BACK_IMAGE_RIGHT', 2
          UNION ALL SELECT 'TEXT2_SIZE', 'BACK_TEXT2_SIZE', 3
          UNION ALL SELECT 'TEXT_H', 'BACK_TEXT_H', 4) c
    WHERE EXISTS (SELECT 1 FROM param f WHERE f.set_id = o.set_id AND f.key = c.front)
      AND NOT EXISTS (SELECT 1 FROM param b WHERE b.set_id = o.set_id AND b.key = c.back);

INSERT INTO param (set_id, key, position, kind, integer_value, real_value, text_value, asset_key)
    SELECT c.set_id, c.back, c.base + c.rank, f.kind, f.integer_value, f.real_value, f.text_value, f.asset_key
    FROM back_copy c JOIN param f ON f.set_id = c.set_id AND f.key = c.front;
INSERT INTO param_element (set_id, key, position, kind, integer_value, real_value, text_value)
    SELECT c.set_id, c.back, e.position, e.kind, e.integer_value, e.real_value, e.text_value
    FROM back_copy c JOIN param_element e ON e.set_id = c.set_id AND e.key = c.front;

DROP TABLE back_copy;
DROP TABLE own_back;
