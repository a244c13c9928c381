-- The lantern's bail is its handle: the part "bail" is "handle", and its
-- parameters BAIL and BAIL_RISE are HANDLE and HANDLE_RISE. A lantern saved
-- before opens the same, its manual layout included.

CREATE TEMP TABLE lantern AS
    SELECT id AS item_id, param_set, retained_set, CAST(position AS TEXT) AS name
    FROM item WHERE product = 'lantern';

UPDATE param_element SET key = CASE key WHEN 'BAIL' THEN 'HANDLE' ELSE 'HANDLE_RISE' END
    WHERE key IN ('BAIL', 'BAIL_RISE')
      AND set_id IN (SELECT param_set FROM lantern UNION SELECT retained_set FROM lantern);
UPDATE param SET key = CASE key WHEN 'BAIL' THEN 'HANDLE' ELSE 'HANDLE_RISE' END
    WHERE key IN ('BAIL', 'BAIL_RISE')
      AND set_id IN (SELECT param_set FROM lantern UNION SELECT retained_set FROM lantern);

UPDATE decal SET part = 'handle' WHERE part = 'bail' AND item_id IN (SELECT item_id FROM lantern);
UPDATE mount SET part = 'handle' WHERE part = 'bail' AND item_id IN (SELECT item_id FROM lantern);

-- A piece is named "<item position>/<part>#<copy>".
UPDATE layout_piece
    SET piece = substr(piece, 1, instr(piece, '/')) || 'handle' || substr(piece, instr(piece, '#'))
    WHERE instr(piece, '/bail#') > 0
      AND substr(piece, 1, instr(piece, '/') - 1) IN (SELECT name FROM lantern);

DROP TABLE lantern;
