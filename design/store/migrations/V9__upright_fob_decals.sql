-- Keychains and zipper pulls stand upright: the part runs W across and L up,
-- its hole at the top centre, where it ran L along and W up with its hole at
-- the right (a wide oval, W > L, already had its hole at the top). A decal in
-- a save first written before then is turned a quarter with the fob, so it
-- lands where it was and reads as it did.
--
-- Such a save is told by its history: its V5 row was written more than a
-- minute after its V1 row. A file first written since has every migration it
-- holds applied in one go, and nothing happens to it.

CREATE TEMP TABLE fob AS
    SELECT i.id AS item_id,
           COALESCE((SELECT COALESCE(p.real_value, p.integer_value) FROM param p
                     WHERE p.set_id = i.param_set AND p.key = 'W' AND p.kind IN ('real', 'integer')),
                    CASE i.product WHEN 'keychain' THEN 25.0 ELSE 15.0 END) AS w,
           COALESCE((SELECT COALESCE(p.real_value, p.integer_value) FROM param p
                     WHERE p.set_id = i.param_set AND p.key = 'L' AND p.kind IN ('real', 'integer')),
                    CASE i.product WHEN 'keychain' THEN 55.0 ELSE 30.0 END) AS l,
           COALESCE((SELECT p.text_value FROM param p
                     WHERE p.set_id = i.param_set AND p.key = 'OUTLINE' AND p.kind = 'text'),
                    'rounded') AS outline
    FROM item i
    WHERE i.product IN ('keychain', 'zipper_pull')
      AND EXISTS (SELECT 1 FROM flyway_schema_history v1, flyway_schema_history v5
                  WHERE v1.version = '1' AND v5.version = '5'
                    AND julianday(v5.installed_on) - julianday(v1.installed_on) > 1.0 / 1440);

-- A wide oval already stood as it does now.
DELETE FROM fob WHERE outline = 'oval' AND w > l;

UPDATE decal SET
    x = (SELECT f.w FROM fob f WHERE f.item_id = decal.item_id) - y,
    y = x,
    offset_x = -offset_y,
    offset_y = offset_x,
    quarter_turns = ((quarter_turns % 4) + 5) % 4,
    placement = CASE placement
        WHEN 'TOP_LEFT' THEN 'BOTTOM_LEFT'
        WHEN 'TOP_RIGHT' THEN 'TOP_LEFT'
        WHEN 'BOTTOM_LEFT' THEN 'BOTTOM_RIGHT'
        WHEN 'BOTTOM_RIGHT' THEN 'TOP_RIGHT'
        WHEN 'CENTER_H' THEN 'CENTER_V'
        WHEN 'CENTER_V' THEN 'CENTER_H'
        ELSE placement END,
    anchor = CASE anchor
        WHEN 'TOP_LEFT' THEN 'BOTTOM_LEFT'
        WHEN 'TOP_CENTER' THEN 'MIDDLE_LEFT'
        WHEN 'TOP_RIGHT' THEN 'TOP_LEFT'
        WHEN 'MIDDLE_LEFT' THEN 'BOTTOM_CENTER'
        WHEN 'MIDDLE_RIGHT' THEN 'TOP_CENTER'
        WHEN 'BOTTOM_LEFT' THEN 'BOTTOM_RIGHT'
        WHEN 'BOTTOM_CENTER' THEN 'MIDDLE_RIGHT'
        WHEN 'BOTTOM_RIGHT' THEN 'TOP_RIGHT'
        ELSE anchor END
    WHERE item_id IN (SELECT item_id FROM fob);

DROP TABLE fob;
