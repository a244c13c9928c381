-- Edge scoring is a machining choice of its own, SCORE_EDGES ("none", "front"
-- or "front_back"), in place of VENEER, which said which faces were veneered
-- and scored those. Every parameter set alike, so a saved design cuts as it did.
UPDATE param
    SET key = 'SCORE_EDGES',
        text_value = CASE text_value WHEN 'one' THEN 'front' WHEN 'both' THEN 'front_back' ELSE 'none' END
    WHERE key = 'VENEER' AND kind = 'text'
      AND NOT EXISTS (SELECT 1 FROM param s WHERE s.set_id = param.set_id AND s.key = 'SCORE_EDGES');
