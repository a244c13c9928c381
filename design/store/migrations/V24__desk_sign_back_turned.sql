-- A desk sign's back is laid out as the front turned half round the prism:
-- its x runs down from the ridge, as the front's does, and its y from the far
-- end. A decal on the back in an older save is in the old frame, so it turns
-- half round with the face, about the middle of its length and face width,
-- and lands where it was. Every file that reaches this step gets it.

CREATE TEMP TABLE sign AS
    SELECT s.item_id AS item_id,
           CASE s.size
               WHEN 'small' THEN 150.0 WHEN 'medium' THEN 200.0 WHEN 'large' THEN 300.0
               ELSE COALESCE((SELECT COALESCE(p.real_value, p.integer_value) FROM param p
                              WHERE p.set_id = s.set_id AND p.key = 'W' AND p.kind IN ('real', 'integer')), 200.0)
           END AS w,
           CASE s.size
               WHEN 'small' THEN 50.0 WHEN 'medium' THEN 70.0 WHEN 'large' THEN 90.0
               ELSE COALESCE((SELECT COALESCE(p.real_value, p.integer_value) FROM param p
                              WHERE p.set_id = s.set_id AND p.key = 'FACE' AND p.kind IN ('real', 'integer')), 70.0)
           END AS f
    FROM (SELECT i.id AS item_id, i.param_set AS set_id,
                 COALESCE((SELECT p.text_value FROM param p
                           WHERE p.set_id = i.param_set AND p.key = 'SIZE' AND p.kind = 'text'),
                          'custom') AS size
          FROM item i WHERE i.product = 'desk_sign') s;

UPDATE decal SET
    x = (SELECT s.f FROM sign s WHERE s.item_id = decal.item_id) - x,
    y = (SELECT s.w FROM sign s WHERE s.item_id = decal.item_id) - y,
    offset_x = -offset_x,
    offset_y = -offset_y,
    quarter_turns = ((quarter_turns % 4) + 6) % 4,
    placement = CASE placement
        WHEN 'TOP_LEFT' THEN 'BOTTOM_RIGHT'
        WHEN 'TOP_RIGHT' THEN 'BOTTOM_LEFT'
        WHEN 'BOTTOM_LEFT' THEN 'TOP_RIGHT'
        WHEN 'BOTTOM_RIGHT' THEN 'TOP_LEFT'
        ELSE placement END,
    anchor = CASE anchor
        WHEN 'TOP_LEFT' THEN 'BOTTOM_RIGHT'
        WHEN 'TOP_CENTER' THEN 'BOTTOM_CENTER'
        WHEN 'TOP_RIGHT' THEN 'BOTTOM_LEFT'
        WHEN 'MIDDLE_LEFT' THEN 'MIDDLE_RIGHT'
        WHEN 'MIDDLE_RIGHT' THEN 'MIDDLE_LEFT'
        WHEN 'BOTTOM_LEFT' THEN 'TOP_RIGHT'
        WHEN 'BOTTOM_CENTER' THEN 'TOP_CENTER'
        WHEN 'BOTTOM_RIGHT' THEN 'TOP_LEFT'
        ELSE anchor END
    WHERE part = 'back' AND item_id IN (SELECT item_id FROM sign);

DROP TABLE sign;
