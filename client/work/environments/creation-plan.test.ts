import { describe, expect, it } from 'vitest';
import type { CreatePipelineBody } from '../sections/section-service';
import type { CreateEnvironmentBody } from './environment-service';
import { asEnvironment } from './environment-types';
import {
  chooseColor,
  chooseEmoji,
  createEnvironmentWithSections,
  DEFAULT_ENVIRONMENT_COLOR,
  environmentBody,
  sectionBodies,
  orderRepairs,
  type CreatedSection,
  type CreationContext,
  type EnvironmentDraft,
} from './creation-plan';

const draft: EnvironmentDraft = {
  name: '  Marketing ',
  icon: chooseColor(DEFAULT_ENVIRONMENT_COLOR),
  folderId: 40,
  visibility: 'public',
  sections: [
    { name: 'Pendente', color: '#3b82f6' },
    { name: 'Em andamento', color: '#22c55e' },
    { name: 'Concluído', color: '#ef4444' },
  ],
};
const context: CreationContext = { userId: 7, companyId: 3 };

describe('the body of a new environment', () => {
  it.each([
    {
      what: 'a colour in a folder',
      draft,
      context,
      body: { photo: '', color: '#3b82f6', folder_id: 40, permission: 'public' },
    },
    {
      what: 'an emoji, private, at the root',
      draft: { ...draft, icon: chooseEmoji('🚀'), folderId: null, visibility: 'private' as const },
      context,
      body: { photo: '🚀', color: '#6366f1', folder_id: null, permission: 'private' },
    },
    {
      what: 'a replacement: no folder, the old id',
      draft,
      context: { ...context, replaceEnvironmentId: 12 },
      body: { folder_id: null, old_environment_id: 12 },
    },
  ])('$what', ({ draft: given, context: where, body }) => {
    const sent = environmentBody(given, where);
    expect(sent).toMatchObject({
      name: 'Marketing',
      user_id: 7,
      enterprise_id: 3,
      lead: true,
      ...body,
    });
    expect('old_environment_id' in sent).toBe(where.replaceEnvironmentId !== undefined);
  });

  it('picking a colour after an emoji clears the emoji', () => {
    expect(chooseColor('#ea580c')).toEqual({ color: '#ea580c', emoji: '' });
    expect(chooseEmoji('🎯')).toEqual({ color: '#6366f1', emoji: '🎯' });
  });
});

describe('the starting sections sent', () => {
  it.each([
    {
      what: 'the three defaults',
      sections: draft.sections,
      names: ['Pendente', 'Em andamento', 'Concluído'],
    },
    {
      what: 'renamed, recoloured, one removed, one added, a blank one dropped',
      sections: [
        { name: ' Fila ', color: '#000000' },
        { name: 'Feito', color: '#ef4444' },
        { name: '  ', color: '#22c55e' },
        { name: 'Arquivo', color: '#65a30d' },
      ],
      names: ['Fila', 'Feito', 'Arquivo'],
    },
    { what: 'none', sections: [], names: [] },
  ])('$what', ({ sections, names }) => {
    const bodies = sectionBodies({ ...draft, sections }, 55, 3);
    expect(bodies.map((body) => body.name)).toEqual(names);
    for (const body of bodies) {
      expect(body).toMatchObject({ environment_id: 55, enterprise_id: 3, hide: 0, photo: '' });
    }
    expect(bodies[0]?.color).toBe(sections[0]?.color);
  });
});

/** Services that record calls and answer when the test says. */
function recordingServices(
  options: { failEnvironment?: boolean; failSection?: string; filedAs?: readonly number[] } = {},
) {
  const log: string[] = [];
  const sectionAnswers: (() => void)[] = [];
  const services = {
    createEnvironment: (body: CreateEnvironmentBody) => {
      log.push(`environment ${body.name}`);
      return options.failEnvironment
        ? Promise.reject(new Error('refused'))
        : Promise.resolve(asEnvironment({ id: 55, uuid: 'abc', name: body.name }));
    },
    createSection: (body: CreatePipelineBody) => {
      log.push(`section ${body.name}`);
      const index = draft.sections.findIndex((section) => section.name === body.name);
      return new Promise<CreatedSection>((resolve, reject) => {
        sectionAnswers.push(() => {
          if (body.name === options.failSection) reject(new Error('no'));
          else resolve({ id: 100 + index, sort: options.filedAs?.[index] ?? index });
        });
      });
    },
    moveSection: (id: number, index: number, environmentId: number) => {
      log.push(`move ${String(id)} to ${String(index)} in ${String(environmentId)}`);
      return Promise.resolve();
    },
    enableView: (environmentId: number, allViewId: number, userId: number) => {
      log.push(`view ${String(allViewId)} on ${String(environmentId)} for ${String(userId)}`);
      return Promise.resolve();
    },
  };
  const answerSections = async () => {
    // Sent at once: all three are asked before any is answered (a few turns at most).
    for (let turn = 0; turn < 50 && sectionAnswers.length < draft.sections.length; turn += 1) {
      await Promise.resolve();
    }
    for (const answer of sectionAnswers) answer();
  };
  return { services, log, answerSections };
}

describe('creating an environment', () => {
  it.each([
    { what: 'every request succeeds', options: {}, moves: [], complete: true },
    {
      what: 'a section is refused',
      options: { failSection: 'Em andamento' },
      moves: [],
      complete: false,
    },
    {
      what: 'the service filed them out of order',
      options: { filedAs: [1, 2, 0] },
      moves: ['move 100 to 0 in 55', 'move 101 to 1 in 55', 'move 102 to 2 in 55'],
      complete: true,
    },
  ])(
    'sends every section at once, then the kanban: $what',
    async ({ options, moves, complete }) => {
      const { services, log, answerSections } = recordingServices(options);
      const created = createEnvironmentWithSections(draft, context, services);
      await answerSections();
      const result = await created;
      expect(result.environment.uuid).toBe('abc');
      expect(result.complete).toBe(complete);
      expect(log).toEqual([
        'environment Marketing',
        'section Pendente',
        'section Em andamento',
        'section Concluído',
        ...moves,
        'view 1 on 55 for 7',
      ]);
    },
  );

  it('stops when the environment is refused', async () => {
    const { services, log } = recordingServices({ failEnvironment: true });
    await expect(createEnvironmentWithSections(draft, context, services)).rejects.toThrow(
      'refused',
    );
    expect(log).toEqual(['environment Marketing']);
  });
});

describe('putting sections created at once back in order', () => {
  it.each([
    {
      filed: [
        [7, 0],
        [8, 1],
        [9, 2],
      ],
      moves: [],
    },
    {
      filed: [
        [7, 3],
        [8, 4],
        [9, 5],
      ],
      moves: [],
    },
    {
      filed: [
        [7, 1],
        [8, 0],
      ],
      moves: [
        [7, 0],
        [8, 1],
      ],
    },
    {
      filed: [
        [7, 2],
        [8, 0],
        [9, 1],
      ],
      moves: [
        [7, 0],
        [8, 1],
        [9, 2],
      ],
    },
    { filed: [], moves: [] },
  ])('filed as $filed', ({ filed, moves }) => {
    const created = filed.map(([id, sort]) => ({ id: id ?? 0, sort: sort ?? 0 }));
    expect(orderRepairs(created).map(({ id, index }) => [id, index])).toEqual(moves);
  });
});
